zeltra-media-host encode and transcode on this machine's encoders: one that
fails after its first packet is followed by the next from the first frame,
into a fresh output that is written once, whole. Every machine here has two
MPEG-4 encoders (FFmpeg's and libxvid) and several AV1 encoders.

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
