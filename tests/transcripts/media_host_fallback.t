Fallback, ordering, disabling and exclusive candidates in zeltra-media-host,
on the fixed candidate table (tests/media_host/fixed_table_main.cpp), so that
the candidates and the trial order are the same on every machine:

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table
  $ zeltra-media-host candidates decoder h264
  h264 decoders on this machine, by the policy's name:
    decoder.ffmpeg: h264
    decoder.cuda.h264: h264
  Default policy order: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Trial order: decoder.ffmpeg, decoder.cuda.h264
  Policy decoder names with no libavcodec codec: decoder.im_hw.h264, decoder.im_sw.h264

With every candidate disabled there is nothing to try.

  $ new_case every_candidate_switched_off
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mkv --disable decoder.ffmpeg --disable decoder.cuda.h264 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: (none)
      dropped decoder.ffmpeg: disabled
      dropped decoder.cuda.h264: disabled
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: the policy switched off every h264 decoder candidate

A misspelt name on the command line is warned of.

  $ new_case unknown_name_warned
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmepg --exclusive decoder.bogus 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  $ cat ../stderr
  zeltra-media-host: warning: decoder.ffmepg is not a known implementation name
  zeltra-media-host: warning: decoder.bogus is not a known implementation name

An unknown name in --inject-failure is warned of as --disable's are, in
the same summary; a name with a control character is shown escaped.

  $ new_case unknown_injected_name_warned
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --inject-failure decoder.ffmepg@open --disable $'x\ny' --inject-failure decoder.ffmpeg@frame=7 2>../stderr | tail -n 1
    Frames decoded: 5
  $ cat ../stderr
  zeltra-media-host: warning: "x\ny" is not a known implementation name
  zeltra-media-host: warning: decoder.ffmepg is not a known implementation name

A file name with a control character is shown escaped in the text report
too, so that it cannot break the report's lines; the JSON report keeps it.

  $ new_case control_character_in_file_name
  $ zeltra-media-host encode $'a\nb.mkv' --codec h264 --frames 3 | head -n 1
  a\nb.mkv: h264 video, 320x240, 400 kbit/s, * (glob)
  $ zeltra-media-host decode $'a\nb.mkv' --output $'c\td.framemd5' | grep -e '^a' -e Wrote
  a\nb.mkv: h264 video, 320x240
    Wrote c\td.framemd5 (framemd5): 3 frames, * bytes (glob)
  $ zeltra-media-host decode $'a\nb.mkv' --json | jq -r '.inputs[0].file' | od -c | head -n 1
  0000000   a  \n   b   .   m   k   v  \n

Past the first few, unknown names are counted, not listed; a name given
twice is warned of once.

  $ new_case many_unknown_names_warned
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.unknown1 --disable decoder.unknown2 --disable decoder.unknown3 --disable decoder.unknown4 --disable decoder.unknown5 --disable decoder.unknown6 --disable decoder.unknown7 --disable decoder.unknown8 --disable decoder.unknown9 --disable decoder.unknown1 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  $ cat ../stderr
  zeltra-media-host: warning: decoder.unknown1 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown2 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown3 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown4 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown5 is not a known implementation name
  zeltra-media-host: warning: ... and 4 more names are not known

Each --disable takes one name, so a second one is an input that does not
exist, and the host says so.

  $ new_case disable_takes_one_name
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode --disable decoder.cuda.h264 decoder.ffmpeg clip.mp4 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg
      dropped decoder.cuda.h264: disabled
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  [1]
  $ cat ../stderr
  zeltra-media-host: decoder.ffmpeg: cannot open: No such file or directory
  zeltra-media-host: note: decoder.ffmpeg is an implementation name, not a file; give --disable once for each name

A rehearsed fallback: FFmpeg's VP9 decoder fails at frame 17, libvpx's
takes over there, and every frame is decoded once.

  $ new_case fallback_mid_stream
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=17 --disable decoder.v4l2m2m.vp9 2>../stderr
  clip.webm: vp9 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9), decoder.libvpx.vp9 (libvpx-vp9)
    Trial order: decoder.ffmpeg, decoder.libvpx.vp9
      dropped decoder.v4l2m2m.vp9: disabled
    Attempt 1: decoder.ffmpeg (vp9): served, then failed after 17 frames: injected failure at frame 17, 4.000 ms
    Attempt 2: decoder.libvpx.vp9 (libvpx-vp9): opened and served, 4.000 ms
    Switch at frame 17: decoder.ffmpeg failed (injected failure at frame 17); decoder.libvpx.vp9 took over, 4.000 ms
    Served by: decoder.libvpx.vp9 (libvpx-vp9)
    Frames from: decoder.ffmpeg frames 0-16, decoder.libvpx.vp9 frames 17-29
    Frames decoded: 30
  $ cat ../stderr

A decoder that crashes in its worker process fails its attempt as a
reported failure does, and the next takes over at the same frame; one that
hangs is killed when the watchdog's deadline passes. The report says which
attempts ran in a worker and how it ended.

  $ new_case crash_mid_stream
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=17:crash --disable decoder.v4l2m2m.vp9 --output frames.framemd5 2>../stderr
  clip.webm: vp9 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9), decoder.libvpx.vp9 (libvpx-vp9)
    Trial order: decoder.ffmpeg, decoder.libvpx.vp9
      dropped decoder.v4l2m2m.vp9: disabled
    Attempt 1: decoder.ffmpeg (vp9): served, then failed after 17 frames: crashed: SIGSEGV at frame 17, 4.000 ms, in a worker ended by SIGSEGV
    Attempt 2: decoder.libvpx.vp9 (libvpx-vp9): opened and served, 4.000 ms
    Switch at frame 17: decoder.ffmpeg failed (crashed: SIGSEGV at frame 17); decoder.libvpx.vp9 took over, 4.000 ms
    Served by: decoder.libvpx.vp9 (libvpx-vp9)
    Frames from: decoder.ffmpeg frames 0-16, decoder.libvpx.vp9 frames 17-29
    Frames decoded: 30
    Wrote frames\.framemd5 \(framemd5\): 30 frames, [0-9]+ bytes (re)
  $ cat ../stderr
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=3:hang --watchdog 1000 --isolation all --disable decoder.v4l2m2m.vp9 --json > report.json
  $ grep -E '"(reason|isolated|ended|signal|exit_status|deadline_ms)"' report.json
            "reason": "hung: no frame for [0-9]+ ms after packet [0-9]+", (re)
            "isolated": true,
              "ended": "watchdog",
              "deadline_ms": 1000.0
            "reason": null,
            "isolated": true,
              "ended": "exited",
              "exit_status": 0
            "reason": "hung: no frame for [0-9]+ ms after packet [0-9]+", (re)
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@open:exit --disable decoder.v4l2m2m.vp9 | grep 'Attempt 1'
    Attempt 1: decoder.ffmpeg (vp9): failed to open: exited with status 3 at open, 2.000 ms, in a worker that exited with status 3

A failure that happens in a worker needs one: with --isolation none it is a
usage error, for a decoder and an encoder alike.

  $ zeltra-media-host decode clip.webm --isolation none --inject-failure decoder.ffmpeg@frame=3:crash
  zeltra-media-host: --inject-failure: the failure of decoder.ffmpeg happens in a worker process, which --isolation none leaves out
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  [2]
  $ zeltra-media-host encode out.mp4 --codec h264 --isolation none --inject-failure encoder.ffmpeg@open:abort
  zeltra-media-host: --inject-failure: the failure of encoder.ffmpeg happens in a worker process, which --isolation none leaves out
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  [2]
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=3:burn
  zeltra-media-host: --inject-failure: 'decoder.ffmpeg@frame=3:burn': the HOW after ':' must be fail, crash, abort, exit, hang, spin, slow=MS, garble or threaded, MS from 1 to 600000
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  [2]

Fallback mid stream json:

  $ new_case fallback_mid_stream_json
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=17 --disable decoder.v4l2m2m.vp9 --json > report.json 2>../stderr
  $ jq '.inputs[0] | {attempts: [.attempts[] | {name, outcome, reason, injected, frames}], switches, served_frames, frames, fallback_buffer_peak_bytes, failed_trials_ms: .timings.failed_trials_ms}' report.json
  {
    "attempts": [
      {
        "name": "decoder.ffmpeg",
        "outcome": "served_then_failed",
        "reason": "injected failure at frame 17",
        "injected": true,
        "frames": 17
      },
      {
        "name": "decoder.libvpx.vp9",
        "outcome": "served",
        "reason": null,
        "injected": false,
        "frames": 13
      }
    ],
    "switches": [
      {
        "frame": 17,
        "from": "decoder.ffmpeg",
        "reason": "injected failure at frame 17",
        "injected": true,
        "to": "decoder.libvpx.vp9",
        "ms": 4
      }
    ],
    "served_frames": [
      {
        "name": "decoder.ffmpeg",
        "codec": "vp9",
        "first_frame": 0,
        "last_frame": 16,
        "frames": 17
      },
      {
        "name": "decoder.libvpx.vp9",
        "codec": "libvpx-vp9",
        "first_frame": 17,
        "last_frame": 29,
        "frames": 13
      }
    ],
    "frames": 30,
    "fallback_buffer_peak_bytes": 46283,
    "failed_trials_ms": 0
  }
  $ cat ../stderr

The last candidate failing mid-stream ends the file with the frame.

  $ new_case fallback_none_left
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 20 > /dev/null
  $ zeltra-media-host decode clip.mkv --inject-failure decoder.ffmpeg@frame=9 --exclusive decoder.ffmpeg 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg
      dropped decoder.cuda.h264: displaced by the exclusive implementation
    Attempt 1: decoder.ffmpeg (h264): served, then failed after 9 frames: injected failure at frame 9, 4.000 ms
    Switch at frame 9: decoder.ffmpeg failed (injected failure at frame 9); no candidate took over
    Served by: decoder.ffmpeg (h264)
    Frames from: decoder.ffmpeg frames 0-8
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: no h264 decoder candidate is left to take over at frame 9 (1 attempt)

The cases of media_host_hardware.t on the fixed table, where the
hardware-like candidates fail because --inject-failure makes them, on
every machine.

FFmpeg's decoder disabled, the one left fails to open: every candidate
failed.

  $ new_case ffmpeg_decoder_disabled_fixed_table
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 10 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmpeg --inject-failure decoder.cuda.h264@open 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.cuda.h264
      dropped decoder.ffmpeg: disabled
    Attempt 1: decoder.cuda.h264 (h264): failed to open: injected failure at open, 1.000 ms
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mp4: every h264 decoder candidate failed (1 attempt)
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmpeg --inject-failure decoder.cuda.h264@open --json > report.json 2>../stderr
  [1]
  $ jq '.inputs[0] | {trial_order, accounts, attempts: [.attempts[] | {name, outcome, reason, injected}], error}' report.json
  {
    "trial_order": [
      "decoder.cuda.h264"
    ],
    "accounts": [
      {
        "name": "decoder.ffmpeg",
        "fate": "disabled",
        "phrase": "disabled",
        "stage": "filter_disabled",
        "position": null
      },
      {
        "name": "decoder.cuda.h264",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 0
      }
    ],
    "attempts": [
      {
        "name": "decoder.cuda.h264",
        "outcome": "failed_to_open",
        "reason": "injected failure at open",
        "injected": true
      }
    ],
    "error": "clip.mp4: every h264 decoder candidate failed (1 attempt)"
  }
  $ cat ../stderr
  zeltra-media-host: clip.mp4: every h264 decoder candidate failed (1 attempt)

An exclusive candidate that cannot open leaves nothing to fall back to.

  $ new_case exclusive_cannot_open_fixed_table
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --frames 10 > /dev/null
  $ zeltra-media-host decode clip.mkv --exclusive decoder.cuda.mpeg2 --inject-failure decoder.cuda.mpeg2@open 2>../stderr
  clip.mkv: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
    Trial order: decoder.cuda.mpeg2
      dropped decoder.ffmpeg: displaced by the exclusive implementation
    Attempt 1: decoder.cuda.mpeg2 (mpeg2video): failed to open: injected failure at open, 1.000 ms
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: every mpeg2video decoder candidate failed (1 attempt)

With the hardware-like decoder first, it fails on the first input and
serves nothing more: the second input does not try it.

  $ new_case restricted_after_failure_fixed_table
  $ zeltra-media-host encode first.mkv --codec h264 --frames 12 > /dev/null
  $ zeltra-media-host encode second.mp4 --codec h264 --frames 9 > /dev/null
  $ media_test_files order cuda-first.settings h264 decoder.cuda.h264 decoder.ffmpeg
  $ zeltra-media-host decode first.mkv second.mp4 --settings cuda-first.settings --inject-failure decoder.cuda.h264@open 2>../stderr
  first.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.cuda.h264, decoder.ffmpeg
    Attempt 1: decoder.cuda.h264 (h264): failed to open: injected failure at open, 1.000 ms
    Attempt 2: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 12
  second.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg
      dropped decoder.cuda.h264: restricted
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 9
  $ cat ../stderr

A stream cut inside its first packet: each decoder opens, takes the packet
and fails on it; the input is opened again for the next candidate.

  $ new_case truncated_in_first_packet_fixed_table
  $ zeltra-media-host encode clip.ts --codec h264 --frames 10 > /dev/null
  $ media_test_files head clip.ts cut.ts 1000
  $ zeltra-media-host decode cut.ts 2>../stderr
  cut.ts: h264 video
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): failed before the first frame after 1 packet: the stream ended, 1 refused as invalid data (SEI type 5 size 5544 truncated at 2320; missing picture in access unit with size 341; SEI type 5 size 5544 truncated at 2319; no frame!), 2.000 ms
    Attempt 2: decoder.cuda.h264 (h264): failed before the first frame after 1 packet: the stream ended, 1 refused as invalid data (SEI type 5 size 5544 truncated at 2319; no frame!), 2.000 ms
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.ts: every h264 decoder candidate failed (2 attempts)
