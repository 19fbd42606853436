The media host's output paths: symbolic links are followed to the file they
lead to, which is replaced whole while the links stay; a FIFO or a character
device is written into; an output that is the input is refused. On the
fixed candidate table.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mkv --output frames.y4m > /dev/null

Through a link to an existing output, a chain of links, and a dangling link
(its target is created), for the frames of decode and the file of encode:

  $ new_case outputs_through_links
  $ mkdir out
  $ echo old > out/frames.y4m
  $ ln -s out/frames.y4m to_existing.y4m
  $ ln -s to_existing.y4m chain.y4m
  $ ln -s out/made.y4m dangling.y4m
  $ for link in to_existing.y4m chain.y4m dangling.y4m; do
  >   zeltra-media-host decode ../clip.mkv --output "$link" > /dev/null 2>../stderr
  >   echo "$link: exit $?, $(readlink "$link"), $(cat ../stderr)"
  > done
  to_existing.y4m: exit 0, out/frames.y4m, 
  chain.y4m: exit 0, to_existing.y4m, 
  dangling.y4m: exit 0, out/made.y4m, 
  $ cmp out/frames.y4m ../frames.y4m && cmp out/made.y4m ../frames.y4m
  $ cp ../clip.mkv out/clip.mkv
  $ ln -s out/clip.mkv encoded.mkv
  $ zeltra-media-host encode encoded.mkv --codec h264 --frames 3 > /dev/null 2>../stderr
  $ cat ../stderr
  $ test -L encoded.mkv && zeltra-media-host decode out/clip.mkv | grep 'Frames decoded'
    Frames decoded: 3
  $ ls out
  clip.mkv
  frames.y4m
  made.y4m

A FIFO with a reader gets the bytes; one without a reader is refused at once
rather than waited for, and stays a FIFO. A reader counts from the moment it
waits in its open(2): read_fifo starts cat in the background and returns
once it does (at most ten seconds).

  $ read_fifo() {
  >   cat "$1" > "$2" &
  >   for i in $(seq 1000); do
  >     grep -q '^[0-9]* (cat) S' "/proc/$!/stat" 2>/dev/null && return
  >     sleep 0.01
  >   done
  > }
  $ new_case fifo_outputs
  $ mkfifo frames.y4m clip.mkv
  $ read_fifo frames.y4m read.y4m
  $ zeltra-media-host decode ../clip.mkv --output frames.y4m 2>../stderr | grep Wrote
    Wrote frames.y4m (y4m): 5 frames, 576090 bytes
  $ wait
  $ cat ../stderr
  $ cmp read.y4m ../frames.y4m
  $ read_fifo clip.mkv read.mkv
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 2>../stderr | grep Wrote
    Wrote clip.mkv: [0-9]+ bytes, [0-9]+ kbit/s (re)
  $ wait
  $ cat ../stderr
  $ zeltra-media-host decode read.mkv | grep 'Frames decoded'
    Frames decoded: 5
  $ timeout 10 "$ZELTRA_MEDIA_HOST" decode ../clip.mkv --output frames.y4m > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: frames.y4m: cannot write to 'frames.y4m': it is a FIFO that no process has open for reading
  $ test -p frames.y4m && echo still a FIFO
  still a FIFO

A container whose muxer must go back in its file cannot be written into a
FIFO, and says so:

  $ mkfifo clip.mp4
  $ read_fifo clip.mp4 /dev/null
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null 2>../stderr
  [1]
  $ wait
  $ cat ../stderr
  zeltra-media-host: clip.mp4: cannot write the container's header into a FIFO, in which MP4 (MPEG-4 Part 14) cannot go back: Invalid argument (muxer does not support non seekable output)

A character device is written into too: /dev/null takes everything,
/dev/full fails the run, exit 1, and stays the device it was.

  $ new_case device_outputs
  $ ln -s /dev/null null.y4m
  $ ln -s /dev/full full.y4m
  $ ln -s /dev/full full.mkv
  $ zeltra-media-host decode ../clip.mkv --output null.y4m 2>../stderr | grep Wrote
    Wrote null.y4m (y4m): 5 frames, 576090 bytes
  $ cat ../stderr
  $ zeltra-media-host decode ../clip.mkv --output full.y4m > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: full.y4m: cannot write 'full.y4m': No space left on device
  $ zeltra-media-host encode full.mkv --codec h264 --frames 5 > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: full.mkv: cannot write the container's trailer: cannot write 'full.mkv': No space left on device
  $ test -c /dev/full && test -L full.y4m && test -L full.mkv && echo unchanged
  unchanged

An output that is the input, however named, is refused before anything is
read or written, and the input stays as it was:

  $ new_case output_that_is_the_input
  $ cp ../clip.mkv self.mkv
  $ ln self.mkv hard.mkv
  $ ln -s self.mkv soft.mkv
  $ for output in self.mkv ./self.mkv hard.mkv soft.mkv "$PWD/self.mkv"; do
  >   zeltra-media-host transcode self.mkv "$output" --codec h264 > /dev/null 2>../stderr
  >   echo "exit $?: $(sed "s|$PWD|PWD|" ../stderr)"
  > done
  exit 1: zeltra-media-host: self.mkv: is the input self.mkv (the same file), which the output would replace; name another output
  exit 1: zeltra-media-host: ./self.mkv: is the input self.mkv (the same file), which the output would replace; name another output
  exit 1: zeltra-media-host: hard.mkv: is the input self.mkv (the same file), which the output would replace; name another output
  exit 1: zeltra-media-host: soft.mkv: is the input self.mkv (the same file), which the output would replace; name another output
  exit 1: zeltra-media-host: PWD/self.mkv: is the input self.mkv (the same file), which the output would replace; name another output
  $ cmp self.mkv ../clip.mkv && test -L soft.mkv
  $ cp ../frames.y4m frames.y4m
  $ zeltra-media-host decode frames.y4m --output ./frames.y4m > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: ./frames.y4m: is the input frames.y4m (the same file), which the output would replace; name another output
  $ cmp frames.y4m ../frames.y4m
  $ zeltra-media-host transcode self.mkv other.mkv --codec h264 > /dev/null 2>../stderr
  $ cat ../stderr
