zeltra-media-host's bad arguments: the usage, exit status 2.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Bad arguments, a case a row (its name, then the arguments): each prints
what is wrong and the hint on standard error, and exits with status 2.

  $ while read -r name arguments; do
  >   new_case "$name"
  >   zeltra-media-host $arguments 2>../stderr
  >   echo "$name [$?]"
  >   cat ../stderr
  > done <<'EOF'
  > usage_no_command
  > usage_decode_without_input decode
  > usage_unknown_codec candidates decoder nosuchcodec
  > usage_no_encoder encode clip.mkv --codec vc1
  > usage_bad_size encode out.mkv --codec h264 --size 15x9
  > usage_too_many_threads encode out.mkv --codec h264 --threads 257
  > usage_unknown_container encode out.xyz --codec h264
  > usage_unknown_frames_format decode clip.mkv --output frames.yuv
  > usage_frames_of_two_inputs decode one.mkv two.mkv --output frames.y4m
  > usage_bad_injection decode clip.mkv --inject-failure decoder.ffmpeg@frame
  > usage_injection_twice decode clip.mkv --inject-failure decoder.ffmpeg@open --inject-failure decoder.ffmpeg@frame=3
  > usage_transcode_without_codec transcode in.mkv out.mkv
  > EOF
  usage_no_command [2]
  zeltra-media-host: A subcommand is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_decode_without_input [2]
  zeltra-media-host: INPUT is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_unknown_codec [2]
  zeltra-media-host: CODEC: libavcodec knows no video codec 'nosuchcodec'
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_no_encoder [2]
  zeltra-media-host: --codec: vc1 not in {h264,hevc,vp9,av1,mpeg1video,mpeg2video,mpeg4}
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_bad_size [2]
  zeltra-media-host: --size: the width and the height must be even numbers from 16 to 4096
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_too_many_threads [2]
  zeltra-media-host: --threads: '257' is not a whole number from 0 to 256
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_unknown_container [2]
  zeltra-media-host: OUTPUT: no video container is named by the extension of 'out.xyz'
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_unknown_frames_format [2]
  zeltra-media-host: --output: no format of frames is named by the extension of 'frames.yuv' (use .framemd5 or .y4m)
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_frames_of_two_inputs [2]
  zeltra-media-host: --output: takes the frames of one INPUT, not of 2
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_bad_injection [2]
  zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_injection_twice [2]
  zeltra-media-host: --inject-failure: a failure of decoder.ffmpeg is injected twice
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  usage_transcode_without_codec [2]
  zeltra-media-host: --codec is required
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Numbers are decimal, leading zeros included; a bad one names its option
and the range it accepts:

  $ new_case usage_numbers
  $ while read -r arguments; do
  >   zeltra-media-host $arguments 2>../stderr
  >   echo "[$?] $(head -n 1 ../stderr)"
  > done <<'EOF'
  > encode out.mkv --codec h264 --frames 0x10
  > encode out.mkv --codec h264 --frames abc
  > encode out.mkv --codec h264 --frames 1000001
  > encode out.mkv --codec h264 --frames 1e3
  > encode out.mkv --codec h264 --frames +5
  > encode out.mkv --codec h264 --threads -1
  > encode out.mkv --codec h264 --bitrate 15
  > decode in.mkv --stream -1
  > decode in.mkv --stream 2147483648
  > decode in.mkv --max-pixels 0
  > decode in.mkv --max-pixels 4294967297
  > decode in.mkv --fallback-buffer 4097
  > decode in.mkv --fallback-buffer 123456789012345678901234567890
  > EOF
  [2] zeltra-media-host: --frames: '0x10' is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --frames: 'abc' is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --frames: '1000001' is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --frames: '1e3' is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --frames: '+5' is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --threads: '-1' is not a whole number from 0 to 256
  [2] zeltra-media-host: --bitrate: '15' is not a whole number from 16 to 100000
  [2] zeltra-media-host: --stream: '-1' is not a whole number from 0 to 2147483647
  [2] zeltra-media-host: --stream: '2147483648' is not a whole number from 0 to 2147483647
  [2] zeltra-media-host: --max-pixels: '0' is not a whole number from 1 to 4294967296
  [2] zeltra-media-host: --max-pixels: '4294967297' is not a whole number from 1 to 4294967296
  [2] zeltra-media-host: --fallback-buffer: '4097' is not a whole number from 0 to 4096
  [2] zeltra-media-host: --fallback-buffer: '123456789012345678901234...' is not a whole number from 0 to 4096

The modes of --verify: hashes, start, every=K or none alone; a bad one is
named:

  $ new_case usage_verify
  $ while read -r arguments; do
  >   zeltra-media-host $arguments 2>../stderr
  >   echo "[$?] $(head -n 1 ../stderr)"
  > done <<'EOF'
  > decode in.mkv --verify sometimes
  > decode in.mkv --verify start,none
  > decode in.mkv --verify none --verify hashes
  > decode in.mkv --verify every=0
  > decode in.mkv --verify every=1000001
  > decode in.mkv --verify every=2x
  > decode in.mkv --verify every=12345678901234567890123456789
  > decode in.mkv --verify hashes,every=3
  > EOF
  [2] zeltra-media-host: --verify: 'sometimes' is not a mode: hashes, start, every=K or none
  [2] zeltra-media-host: --verify: none cannot be given with other modes
  [2] zeltra-media-host: --verify: none cannot be given with other modes
  [2] zeltra-media-host: --verify: 'every=0': K is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --verify: 'every=1000001': K is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --verify: 'every=2x': K is not a whole number from 1 to 1000000
  [2] zeltra-media-host: --verify: 'every=123456789012345678...': K is not a whole number from 1 to 1000000
  [1] zeltra-media-host: in.mkv: cannot open: No such file or directory

An injection is NAME, up to the first '@', then open or frame= with at most
15 digits; one longer than 4096 bytes is refused without being shown:

  $ new_case usage_injections
  $ long=$(printf '%5000s' '' | tr ' ' a)
  $ while read -r injection; do
  >   zeltra-media-host decode in.mkv --inject-failure "$injection" 2>../stderr
  >   echo "[$?] $(head -n 1 ../stderr)"
  > done <<EOF
  > @open
  > decoder.ffmpeg
  > decoder.ffmpeg@
  > decoder.ffmpeg@frame=
  > decoder.ffmpeg@frame=-1
  > decoder.ffmpeg@frame=1234567890123456
  > decoder.ffmpeg@open@open
  > decoder.ffmpeg@frame=3x
  > decoder.ffmpeg@open:garble
  > decoder.ffmpeg@frame=:garble
  > decoder.ffmpeg@frame=3:garble:garble
  > decoder.ffmpeg@frame=3:green
  > $long@open
  > EOF
  [2] zeltra-media-host: --inject-failure: '@open' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=-1' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=1234567890123456' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@open@open' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=3x' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@open:garble' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=:garble' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=3:garble:garble': the HOW after ':' must be fail, crash, abort, exit, hang, spin, slow=MS, garble or threaded, MS from 1 to 600000
  [2] zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=3:green': the HOW after ':' must be fail, crash, abort, exit, hang, spin, slow=MS, garble or threaded, MS from 1 to 600000
  [2] zeltra-media-host: --inject-failure: an injection of 5005 bytes is longer than the 4096 bytes allowed

Control characters in an argument are escaped in the message:

  $ new_case usage_control_characters
  $ zeltra-media-host decode in.mkv --output $'a\nb\tc\x01.yuv' 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --output: no format of frames is named by the extension of 'a\nb\tc\u0001.yuv' (use .framemd5 or .y4m)
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

--help and --version fail when standard output cannot be written:

  $ new_case usage_full_output
  $ for option in --help --version; do
  >   zeltra-media-host $option >/dev/full 2>../stderr
  >   echo "$option: [$?] $(cat ../stderr)"
  > done
  --help: [1] zeltra-media-host: standard output: cannot write
  --version: [1] zeltra-media-host: standard output: cannot write

