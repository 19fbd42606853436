zeltra-media-host's bad arguments: the usage, exit status 2.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Usage no command:

  $ new_case usage_no_command
  $ zeltra-media-host 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: A subcommand is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage decode without input:

  $ new_case usage_decode_without_input
  $ zeltra-media-host decode 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: INPUT is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage unknown codec:

  $ new_case usage_unknown_codec
  $ zeltra-media-host candidates decoder nosuchcodec 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: CODEC: libavcodec knows no video codec 'nosuchcodec'
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage no encoder:

  $ new_case usage_no_encoder
  $ zeltra-media-host encode clip.mkv --codec vc1 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --codec: vc1 not in {h264,hevc,vp9,av1,mpeg1video,mpeg2video,mpeg4}
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage bad size:

  $ new_case usage_bad_size
  $ zeltra-media-host encode out.mkv --codec h264 --size 15x9 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --size: the width and the height must be even numbers from 16 to 4096
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage too many threads:

  $ new_case usage_too_many_threads
  $ zeltra-media-host encode out.mkv --codec h264 --threads 257 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --threads: Value 257 not in range 0 to 256
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage unknown container:

  $ new_case usage_unknown_container
  $ zeltra-media-host encode out.xyz --codec h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: OUTPUT: no video container is named by the extension of 'out.xyz'
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage unknown frames format:

  $ new_case usage_unknown_frames_format
  $ zeltra-media-host decode clip.mkv --output frames.yuv 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --output: no format of frames is named by the extension of 'frames.yuv' (use .framemd5 or .y4m)
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage frames of two inputs:

  $ new_case usage_frames_of_two_inputs
  $ zeltra-media-host decode one.mkv two.mkv --output frames.y4m 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --output: takes the frames of one INPUT, not of 2
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage bad injection:

  $ new_case usage_bad_injection
  $ zeltra-media-host decode clip.mkv --inject-failure decoder.ffmpeg@frame 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame' is not NAME@open, NAME@frame=N or NAME@frame=N:garble
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage injection twice:

  $ new_case usage_injection_twice
  $ zeltra-media-host decode clip.mkv --inject-failure decoder.ffmpeg@open --inject-failure decoder.ffmpeg@frame=3 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --inject-failure: a failure of decoder.ffmpeg is injected twice
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Usage transcode without codec:

  $ new_case usage_transcode_without_codec
  $ zeltra-media-host transcode in.mkv out.mkv 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --codec is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
