zeltra-media-host encode and transcode on this machine's encoders: one that
fails after its first packet is followed by the next from the first frame,
into a fresh output that is written once, whole, whether the encoder ran in
the host's process or in a worker. Every machine here has two MPEG-4
encoders (FFmpeg's and libxvid) and several AV1 encoders.

  $ . "$TESTDIR/lib.sh"

Each row: the command, the codec and the encoder made to fail at frame 30,
then the options after them. The restarted output equals, byte for byte,
what the encoder that served writes alone (so no packet of the failed one is
left in it), has its frames, and decodes without an error. libxvid keeps
back its last two frames when it ends on B-frames, alone as well.

  $ new_case restarts
  $ zeltra-media-host encode in.mkv --codec h264 --frames 60 > /dev/null
  $ while read -r command codec failing options; do
  >   case $command in encode) input=(--frames 60) ;; transcode) input=(in.mkv) ;; esac
  >   zeltra-media-host "$command" "${input[@]}" out.mp4 --codec "$codec" $options --json \
  >     --inject-failure "$failing@frame=30" < /dev/null > report.json 2>../stderr
  >   echo "$command $codec $options: exit $?, $(jq -r '.encode // . | [.restarts[] |
  >     "\(.from) failed after \(.frames): \(.to) from the first frame"] | join("; ")' report.json)"
  >   cat ../stderr
  >   served=$(jq -r '.encode // . | .served_by' report.json)
  >   zeltra-media-host "$command" "${input[@]}" alone.mp4 --codec "$codec" $options \
  >     --exclusive "$served" < /dev/null > /dev/null
  >   cmp out.mp4 alone.mp4 && echo "  the same as $served alone"
  >   ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 out.mp4
  >   ffmpeg -v error -xerror -i out.mp4 -f rawvideo -y /dev/null < /dev/null &&
  >     echo "  decoded without an error"
  > done <<'ROWS'
  > encode mpeg4 encoder.ffmpeg
  > encode mpeg4 encoder.ffmpeg --multipass
  > transcode mpeg4 encoder.ffmpeg
  > transcode mpeg4 encoder.ffmpeg --multipass
  > encode av1 encoder.libaom.av1 --size 160x120
  > ROWS
  encode mpeg4 : exit 0, encoder.ffmpeg failed after 30: encoder.libxvid.mpeg4 from the first frame
    the same as encoder.libxvid.mpeg4 alone
  58
    decoded without an error
  encode mpeg4 --multipass: exit 0, encoder.ffmpeg failed after 30: encoder.libxvid.mpeg4 from the first frame
    the same as encoder.libxvid.mpeg4 alone
  58
    decoded without an error
  transcode mpeg4 : exit 0, encoder.ffmpeg failed after 30: encoder.libxvid.mpeg4 from the first frame
    the same as encoder.libxvid.mpeg4 alone
  58
    decoded without an error
  transcode mpeg4 --multipass: exit 0, encoder.ffmpeg failed after 30: encoder.libxvid.mpeg4 from the first frame
    the same as encoder.libxvid.mpeg4 alone
  58
    decoded without an error
  encode av1 --size 160x120: exit 0, encoder.libaom.av1 failed after 30: encoder.librav1e.av1 from the first frame
    the same as encoder.librav1e.av1 alone
  60
    decoded without an error

From a pipe the input cannot be read again: the run ends, says why, and the
file that the output would replace stays as it was.

  $ new_case from_a_pipe
  $ zeltra-media-host encode in.mkv --codec h264 --frames 60 > /dev/null
  $ echo before > out.mp4
  $ zeltra-media-host transcode - out.mp4 --codec mpeg4 --json --inject-failure encoder.ffmpeg@frame=30 < in.mkv > report.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: out.mp4: encoder.ffmpeg (mpeg4) failed after 30 frames: injected failure at frame 30; not written: the next encoder would start again from the first frame, and a pipe cannot give the input again; give a file
  $ jq -r '.encode | .restarts, .error' report.json
  []
  out.mp4: encoder.ffmpeg (mpeg4) failed after 30 frames: injected failure at frame 30; not written: the next encoder would start again from the first frame, and a pipe cannot give the input again; give a file
  $ cat out.mp4
  before
  $ ls
  in.mkv
  out.mp4
  report.json

An encoder in a worker process that crashes, aborts, exits or hangs fails
its attempt the same way, whatever --isolation says: at its open or before
its first packet the next encoder takes the frames from the first; after
its first packet the encoding starts again with the next. Each row: the
command, the failure, then the options; the output equals libxvid's alone.
FFmpeg's MPEG-4 encoder gives its first packet after frame 1, and its
name's other codec, mpeg4_omx, is a hardware family's: isolated, it fails
to open here.

  $ new_case in_a_worker
  $ zeltra-media-host encode in.mkv --codec h264 --frames 60 > /dev/null
  $ zeltra-media-host encode encode.mp4 --codec mpeg4 --frames 60 --exclusive encoder.libxvid.mpeg4 > /dev/null
  $ zeltra-media-host transcode in.mkv transcode.mp4 --codec mpeg4 --exclusive encoder.libxvid.mpeg4 > /dev/null
  $ while read -r command failing options; do
  >   case $command in encode) input=(--frames 60) ;; transcode) input=(in.mkv) ;; esac
  >   zeltra-media-host "$command" "${input[@]}" out.mp4 --codec mpeg4 --watchdog 500 $options \
  >     --json --inject-failure "encoder.ffmpeg@$failing" < /dev/null > report.json 2>../stderr
  >   echo "$command $failing $options: exit $?"
  >   jq -r '.encode // . | (.attempts[] | "  \(.codec) \(.outcome): \(.reason // "-"), isolated \(.isolated)\(.worker // {} | if .ended then ", \(.ended)" else "" end)"), (.restarts[] | "  restarted after \(.frames) with \(.to)")' report.json |
  >     sed -E 's/(no packet for )[0-9]+ ms/\1MS ms/'
  >   cat ../stderr
  >   cmp out.mp4 "$command.mp4" && echo "  the same as libxvid alone"
  > done <<'ROWS'
  > encode open:crash
  > encode open:exit
  > encode frame=0:abort
  > encode frame=1:hang
  > encode frame=30:crash
  > encode frame=30:spin --isolation all
  > transcode frame=30:exit
  > transcode frame=59:abort
  > ROWS
  encode open:crash : exit 0
    mpeg4 failed_to_open: crashed: SIGSEGV at open, isolated true, signal
    mpeg4_omx failed_to_open: crashed: SIGSEGV at open, isolated true, signal
    libxvid served: -, isolated false
    the same as libxvid alone
  encode open:exit : exit 0
    mpeg4 failed_to_open: exited with status 3 at open, isolated true, exited
    mpeg4_omx failed_to_open: exited with status 3 at open, isolated true, exited
    libxvid served: -, isolated false
    the same as libxvid alone
  encode frame=0:abort : exit 0
    mpeg4 failed_before_first_packet: crashed: SIGABRT at frame 0, isolated true, signal
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated false
    the same as libxvid alone
  encode frame=1:hang : exit 0
    mpeg4 failed_before_first_packet: hung: no packet for MS ms after frame 1, isolated true, watchdog
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated false
    the same as libxvid alone
  encode frame=30:crash : exit 0
    mpeg4 served_then_failed: crashed: SIGSEGV at frame 30, isolated true, signal
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated false
    restarted after 30 with encoder.libxvid.mpeg4
    the same as libxvid alone
  encode frame=30:spin --isolation all: exit 0
    mpeg4 served_then_failed: hung: no packet for MS ms after frame 30, isolated true, watchdog
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated true, exited
    restarted after 30 with encoder.libxvid.mpeg4
    the same as libxvid alone
  transcode frame=30:exit : exit 0
    mpeg4 served_then_failed: exited with status 3 at frame 30, isolated true, exited
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated false
    restarted after 30 with encoder.libxvid.mpeg4
    the same as libxvid alone
  transcode frame=59:abort : exit 0
    mpeg4 served_then_failed: crashed: SIGABRT at frame 59, isolated true, signal
    mpeg4_omx failed_to_open: Encoder not found, isolated true, exited
    libxvid served: -, isolated false
    restarted after 59 with encoder.libxvid.mpeg4
    the same as libxvid alone

From a pipe, a worker that crashes after the first packet ends the run as
a reported failure does: the output is not written.

  $ new_case worker_from_a_pipe
  $ zeltra-media-host encode in.mkv --codec h264 --frames 60 > /dev/null
  $ echo before > out.mp4
  $ zeltra-media-host transcode - out.mp4 --codec mpeg4 --inject-failure encoder.ffmpeg@frame=30:crash < in.mkv > /dev/null
  zeltra-media-host: out.mp4: encoder.ffmpeg (mpeg4) failed after 30 frames: crashed: SIGSEGV at frame 30; not written: the next encoder would start again from the first frame, and a pipe cannot give the input again; give a file
  [1]
  $ cat out.mp4
  before
  $ ls
  in.mkv
  out.mp4
