zeltra-media-host encode, on the fixed candidate table: two real passes
(libx264 writes its statistics in pass 1 and reads them in pass 2; FFmpeg's
MPEG-2 encoder hands them over as text; libvpx gives all of them at the
end), scratch directories and their cleanup, bit rates missed, and encodes
that fail and leave no file.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Two real passes: NVENC is dropped by the policy, libx264 writes its statistics
in pass 1 and reads them in pass 2. The scratch directory of the
statistics file is gone afterwards.

  $ new_case encode_multipass_h264
  $ mkdir -p tmp
  $ TMPDIR="$PWD/tmp" zeltra-media-host encode clip.mkv --codec h264 --multipass --bitrate 150 2>../stderr
  clip.mkv: h264 video, 320x240, 150 kbit/s, two passes
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.ffmpeg, encoder.libx264.h264
      dropped encoder.nvenc.h264: cannot serve a multi-pass request
    Attempt 1: encoder.ffmpeg (libx264): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
    Pass 1: 50 frames, 50 packets, wrote [0-9]+(\.[0-9]+)? bytes of statistics, 5\.000 ms (re)
    Pass 2: 50 frames, 50 packets, read the [0-9]+(\.[0-9]+)? bytes of statistics of pass 1, 2\.000 ms (re)
    Frames encoded: 50
    Wrote clip\.mkv: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
  $ cat ../stderr
  $ media_test_files only tmp
  $ media_test_files only . clip.mkv tmp

An encoder made to fail at its open, to rehearse a machine without it: the
next candidate serves both passes, and the report says the failure was
injected.

  $ new_case encode_injected_failure_at_open
  $ zeltra-media-host encode clip.mkv --codec h264 --multipass --frames 10 --inject-failure encoder.ffmpeg@open 2>../stderr
  clip.mkv: h264 video, 320x240, 400 kbit/s, two passes
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.ffmpeg, encoder.libx264.h264
      dropped encoder.nvenc.h264: cannot serve a multi-pass request
    Attempt 1: encoder.ffmpeg (libx264): failed to open: injected failure at open, 0.000 ms
    Attempt 2: encoder.libx264.h264 (libx264rgb): opened and served, 5.000 ms
    Served by: encoder.libx264.h264 (libx264rgb)
    Pass 1: 10 frames, 10 packets, wrote [0-9]+ bytes of statistics, 5\.000 ms (re)
    Pass 2: 10 frames, 10 packets, read the [0-9]+ bytes of statistics of pass 1, 2\.000 ms (re)
    Frames encoded: 10
    Wrote clip\.mkv: [0-9]+ bytes, [0-9]+ kbit/s (re)
  $ cat ../stderr
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 10 --inject-failure encoder.ffmpeg@opening 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-media-host: --inject-failure: 'encoder.ffmpeg@opening' is not NAME@open[:HOW] or NAME@frame=N[:HOW]
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.

Numbers are decimal: a leading zero does not make one octal.

  $ new_case encode_leading_zeros
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 010 --threads 02 | grep 'Frames encoded'
    Frames encoded: 10

A file name that is not UTF-8 in the JSON report: each byte outside a UTF-8
character is written as U+FFFD, and the encode keeps its outcome.

  $ new_case encode_json_name_not_utf8
  $ zeltra-media-host encode $'clip\xff\xc3.mkv' --codec h264 --frames 3 --json > report.json 2>../stderr
  $ cat ../stderr
  $ jq -r '.file' report.json
  clip\xef\xbf\xbd\xef\xbf\xbd.mkv (esc)
  $ ls clip*
  clip\xff\xc3.mkv (esc)

Scratch directories of encodings ended by signals, and their cleanup.

  $ new_case interrupted_multipass
  $ bash "$TESTDIR/../media_host/interrupted_multipass.sh" "$ZELTRA_MEDIA_HOST" 2>../stderr
  ignored SIGINT: still running, scratch directories: 1
  then SIGTERM: exit status 143, scratch directories left: 0
  SIGINT: exit status 130, scratch directories left: 0, output: 0
  SIGTERM: exit status 143, scratch directories left: 0, output: 0
  SIGHUP: exit status 129, scratch directories left: 0, output: 0
  SIGPIPE: exit status 141, scratch directories left: 0, output: 0
  SIGKILL: exit status 137, scratch directories left: 1, output: 0
  after the next multi-pass encoding: scratch directories left: 1
  the running process's directory stays
  $ cat ../stderr

Encode multipass mpeg2:

  $ new_case encode_multipass_mpeg2
  $ zeltra-media-host encode clip.ts --codec mpeg2video --multipass --frames 30 2>../stderr
  clip.ts: mpeg2video video, 320x240, 400 kbit/s, two passes
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (mpeg2video)
    Pass 1: 30 frames, 30 packets, wrote [0-9]+(\.[0-9]+)? bytes of statistics, 5\.000 ms (re)
    Pass 2: 30 frames, 30 packets, read the [0-9]+(\.[0-9]+)? bytes of statistics of pass 1, 2\.000 ms (re)
    Frames encoded: 30
    Wrote clip\.ts: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
  $ cat ../stderr
  $ zeltra-media-host decode clip.ts > /dev/null

Encode multipass json:

  $ new_case encode_multipass_json
  $ zeltra-media-host encode clip.mp4 --codec h264 --multipass --frames 20 --json 2>../stderr
  {
    "command": "encode",
    "policy_timings": {
      "create_ms": 1.0,
      "settings_ms": 0.0
    },
    "file": "clip.mp4",
    "kind": "encoder",
    "codec_id": "h264",
    "width": 320,
    "height": 240,
    "candidates": [
      {
        "name": "encoder.ffmpeg",
        "codecs": [
          "libx264"
        ]
      },
      {
        "name": "encoder.libx264.h264",
        "codecs": [
          "libx264rgb"
        ]
      },
      {
        "name": "encoder.nvenc.h264",
        "codecs": [
          "h264_vaapi"
        ]
      }
    ],
    "trial_order": [
      "encoder.ffmpeg",
      "encoder.libx264.h264"
    ],
    "accounts": [
      {
        "name": "encoder.ffmpeg",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 0
      },
      {
        "name": "encoder.libx264.h264",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 1
      },
      {
        "name": "encoder.nvenc.h264",
        "fate": "cannot_serve_multipass",
        "phrase": "cannot serve a multi-pass request",
        "stage": "filter_encoder_settings",
        "position": null
      }
    ],
    "attempts": [
      {
        "name": "encoder.ffmpeg",
        "codec": "libx264",
        "outcome": "served",
        "reason": null,
        "injected": false,
        "ms": 5.0,
        "open_ms": 1.0,
        "first_packet_ms": 2.0,
        "frames_fed": 20,
        "isolated": false
      }
    ],
    "served_by": "encoder.ffmpeg",
    "served_codec": "libx264",
    "frames": 20,
    "passes": [
      {
        "pass": 1,
        "frames": 20,
        "packets": 20,
        "stats_bytes": 2770,
        "ms": 5.0
      },
      {
        "pass": 2,
        "frames": 20,
        "packets": 20,
        "stats_bytes": 2770,
        "ms": 2.0
      }
    ],
    "restarts": [],
    "output_bytes": 29685,
    "stream_kbits": 286.31,
    "copied": [],
    "warnings": [],
    "timings": {
      "options_ms": 1.0,
      "sort_ms": 1.0,
      "filter_disabled_ms": 1.0,
      "filter_encoder_settings_ms": 1.0,
      "explain_ms": 1.0,
      "failed_trials_ms": 0.0,
      "open_ms": 1.0,
      "first_packet_ms": 2.0,
      "to_first_packet_ms": 16.0
    },
    "error": null,
    "ok": true
  }
  $ cat ../stderr

A second pass whose rate control cannot keep to the bit rate even at the
coarsest quantisers is refused before it opens (libavcodec 59 would fail
and then abort the process), and the candidate counts as failed. One
thread, so that pass 1's statistics are the same on every machine.

  $ new_case encode_multipass_bitrate_too_low
  $ zeltra-media-host encode clip.mpg --codec mpeg2video --bitrate 1000 --size 1280x720 --frames 250 --multipass --threads 1 2>../stderr
  clip.mpg: mpeg2video video, 1280x720, 1000 kbit/s, two passes
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): failed before the first packet after 250 frames: pass 2 cannot keep to 1000 kbit/s: even at the coarsest quantisers the frames of pass 1 need 1103 kbit/s, 10.000 ms
    Attempt 2: encoder.vaapi.mpeg2video (mpeg2_vaapi): failed to open: Invalid argument (A hardware frames reference is required to associate the encoding device.), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mpg: every mpeg2video encoder candidate failed (2 attempts)
  $ media_test_files only .

The video stream's bit rate far from the target is warned of.

  $ new_case encode_bitrate_missed
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --bitrate 16 --frames 10 --threads 1 2>../stderr
  clip.mkv: mpeg2video video, 320x240, 16 kbit/s, one pass
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (mpeg2video)
    Pass 1: 10 frames, 10 packets, 5.000 ms
    Frames encoded: 10
    Wrote clip\.mkv: [0-9]+ bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
    Warning: the video stream's 669 kbit/s exceeds the target of 16 kbit/s by more than a third
  $ cat ../stderr

Encode bitrate missed json:

  $ new_case encode_bitrate_missed_json
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --bitrate 16 --frames 10 --threads 1 --json > report.json 2>../stderr
  $ jq '{stream_kbits, warnings, ok}' report.json
  {
    "stream_kbits": 669.38,
    "warnings": [
      "the video stream's 669 kbit/s exceeds the target of 16 kbit/s by more than a third"
    ],
    "ok": true
  }
  $ cat ../stderr

A container that cannot hold the codec says so before any encoder opens.

  $ new_case container_cannot_hold_codec
  $ zeltra-media-host encode clip.webm --codec h264 --frames 5 2>../stderr
  clip.webm: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: (none)
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.webm: WebM cannot hold h264 video (libavformat's webm muxer takes vp9, av1 of the codecs here)
  $ media_test_files only .

Encodes that fail leave no file, and a file already there as it was.

  $ new_case encode_header_fails_keeps_target
  $ media_test_files random clip.gif 100 5
  $ media_test_files random before.gif 100 5
  $ zeltra-media-host encode clip.gif --codec mpeg2video --frames 10 2>../stderr
  clip.gif: mpeg2video video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (mpeg2video)
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.gif: cannot write the container's header: Invalid argument (GIF muxer supports only a single video GIF stream.)
  $ cmp clip.gif before.gif
  $ media_test_files only . clip.gif before.gif

Past a file-size limit (512-byte blocks) the writes fail with "File too
large" instead of the signal killing the program; the file already there
stays as it was.

  $ new_case encode_past_the_file_size_limit
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 > /dev/null
  $ cp clip.mkv before.mkv
  $ sh "$TESTDIR/../with_file_size_limit.sh" 100 "$ZELTRA_MEDIA_HOST" encode clip.mkv --codec h264 --frames 300 --size 640x480 2>../stderr
  clip.mkv: h264 video, 640x480, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264
    Attempt 1: encoder.nvenc.h264 (h264_vaapi): failed to open: Invalid argument (A hardware frames reference is required to associate the encoding device.), 2.000 ms, in a worker that exited with status 0
    Attempt 2: encoder.ffmpeg (libx264): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: cannot write a packet: cannot write 'clip.mkv': File too large
  $ cmp clip.mkv before.mkv
  $ media_test_files only . clip.mkv before.mkv
