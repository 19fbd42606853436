  $ . "$TESTDIR/lib.sh"

Every candidate switched off:

  $ new_case every_candidate_switched_off
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mkv --disable decoder.ffmpeg --disable decoder.cuda.h264 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.v4l2m2m.h264, decoder.qsv.h264
      dropped decoder.ffmpeg: disabled
      dropped decoder.cuda.h264: disabled
    Attempt 1: decoder\.v4l2m2m\.h264 \(h264_v4l2m2m\): failed to open: Invalid argument \(Could not find a valid device; can't configure decoder\), [0-9]+(\.[0-9]+)? ms (re)
    Attempt 2: decoder\.qsv\.h264 \(h264_qsv\): failed before the first frame after 1 packet: Function not implemented \(Error initializing an internal MFX session: unsupported \(-3\); Error initializing an MFX session; Error decoding header\), [0-9]+(\.[0-9]+)? ms (re)
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: every h264 decoder candidate failed (2 attempts)

Unknown name warned:

  $ new_case unknown_name_warned
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmepg --exclusive decoder.bogus 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg, decoder.cuda.h264, decoder.v4l2m2m.h264, decoder.qsv.h264
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  $ cat ../stderr
  zeltra-media-host: warning: decoder.ffmepg is not a known implementation name
  zeltra-media-host: warning: decoder.bogus is not a known implementation name

Many unknown names warned:

  $ new_case many_unknown_names_warned
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.unknown1 --disable decoder.unknown2 --disable decoder.unknown3 --disable decoder.unknown4 --disable decoder.unknown5 --disable decoder.unknown6 --disable decoder.unknown7 --disable decoder.unknown8 --disable decoder.unknown9 --disable decoder.unknown1 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg, decoder.cuda.h264, decoder.v4l2m2m.h264, decoder.qsv.h264
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  $ cat ../stderr
  zeltra-media-host: warning: decoder.unknown1 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown2 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown3 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown4 is not a known implementation name
  zeltra-media-host: warning: decoder.unknown5 is not a known implementation name
  zeltra-media-host: warning: ... and 4 more names are not known

Disable takes one name:

  $ new_case disable_takes_one_name
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode --disable decoder.cuda.h264 decoder.qsv.h264 clip.mp4 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg, decoder.v4l2m2m.h264, decoder.qsv.h264
      dropped decoder.cuda.h264: disabled
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  [1]
  $ cat ../stderr
  zeltra-media-host: decoder.qsv.h264: cannot open: No such file or directory
  zeltra-media-host: note: decoder.qsv.h264 is an implementation name, not a file; give --disable once for each name

Fallback mid stream:

  $ new_case fallback_mid_stream
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=17 --disable decoder.v4l2m2m.vp9 2>../stderr
  clip.webm: vp9 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9_v4l2m2m), decoder.libvpx.vp9 (libvpx-vp9), decoder.cuda.vp9 (vp9_cuvid), decoder.qsv.vp9 (vp9_qsv)
    Trial order: decoder.ffmpeg, decoder.libvpx.vp9, decoder.cuda.vp9, decoder.qsv.vp9
      dropped decoder.v4l2m2m.vp9: disabled
    Attempt 1: decoder\.ffmpeg \(vp9\): served, then failed after 17 frames: injected failure at frame 17, [0-9]+(\.[0-9]+)? ms (re)
    Attempt 2: decoder\.libvpx\.vp9 \(libvpx-vp9\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Switch at frame 17: decoder\.ffmpeg failed \(injected failure at frame 17\); decoder\.libvpx\.vp9 took over, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (vp9)
    Frames decoded: 30
  $ cat ../stderr

Fallback mid stream json:

  $ new_case fallback_mid_stream_json
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host decode clip.webm --inject-failure decoder.ffmpeg@frame=17 --disable decoder.v4l2m2m.vp9 --json 2>../stderr
  {
    "command": "decode",
    "policy_timings": {
      "create_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
      "settings_ms": 0.0
    },
    "inputs": [
      {
        "file": "clip.webm",
        "kind": "decoder",
        "codec_id": "vp9",
        "stream_codec": "vp9",
        "stream": 0,
        "stream_asked": false,
        "video_streams": 1,
        "attached_pictures": [],
        "width": 320,
        "height": 240,
        "candidates": [
          {
            "name": "decoder.ffmpeg",
            "codecs": [
              "vp9"
            ]
          },
          {
            "name": "decoder.v4l2m2m.vp9",
            "codecs": [
              "vp9_v4l2m2m"
            ]
          },
          {
            "name": "decoder.libvpx.vp9",
            "codecs": [
              "libvpx-vp9"
            ]
          },
          {
            "name": "decoder.cuda.vp9",
            "codecs": [
              "vp9_cuvid"
            ]
          },
          {
            "name": "decoder.qsv.vp9",
            "codecs": [
              "vp9_qsv"
            ]
          }
        ],
        "trial_order": [
          "decoder.ffmpeg",
          "decoder.libvpx.vp9",
          "decoder.cuda.vp9",
          "decoder.qsv.vp9"
        ],
        "accounts": [
          {
            "name": "decoder.ffmpeg",
            "fate": "kept",
            "phrase": "kept",
            "stage": "sort",
            "position": 0
          },
          {
            "name": "decoder.v4l2m2m.vp9",
            "fate": "disabled",
            "phrase": "disabled",
            "stage": "filter_disabled",
            "position": null
          },
          {
            "name": "decoder.libvpx.vp9",
            "fate": "kept",
            "phrase": "kept",
            "stage": "sort",
            "position": 1
          },
          {
            "name": "decoder.cuda.vp9",
            "fate": "kept",
            "phrase": "kept",
            "stage": "sort",
            "position": 2
          },
          {
            "name": "decoder.qsv.vp9",
            "fate": "kept",
            "phrase": "kept",
            "stage": "sort",
            "position": 3
          }
        ],
        "attempts": [
          {
            "name": "decoder.ffmpeg",
            "codec": "vp9",
            "outcome": "served_then_failed",
            "reason": "injected failure at frame 17",
            "injected": true,
            "ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "open_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "first_frame_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "packets_fed": 1,
            "frames": 17,
            "decoding_errors": 0,
            "error_messages": []
          },
          {
            "name": "decoder.libvpx.vp9",
            "codec": "libvpx-vp9",
            "outcome": "served",
            "reason": null,
            "injected": false,
            "ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "open_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "first_frame_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "packets_fed": 6,
            "frames": 13,
            "decoding_errors": 0,
            "error_messages": []
          }
        ],
        "served_by": "decoder.ffmpeg",
        "served_codec": "vp9",
        "frames": 30,
        "switches": [
          {
            "frame": 17,
            "from": "decoder.ffmpeg",
            "reason": "injected failure at frame 17",
            "injected": true,
            "to": "decoder.libvpx.vp9",
            "ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)? (re)
          }
        ],
        "fallback_buffer_peak_bytes": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
        "frames_out": null,
        "timings": {
          "probe_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "options_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "sort_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "filter_disabled_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "explain_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "failed_trials_ms": 0.0,
          "open_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "first_frame_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
          "to_first_frame_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)? (re)
        },
        "error": null
      }
    ],
    "ok": true
  }
  $ cat ../stderr

Fallback none left:

  $ new_case fallback_none_left
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 20 > /dev/null
  $ zeltra-media-host decode clip.mkv --inject-failure decoder.ffmpeg@frame=9 --exclusive decoder.ffmpeg 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg
      dropped decoder.v4l2m2m.h264: displaced by the exclusive implementation
      dropped decoder.qsv.h264: displaced by the exclusive implementation
      dropped decoder.cuda.h264: displaced by the exclusive implementation
    Attempt 1: decoder\.ffmpeg \(h264\): served, then failed after 9 frames: injected failure at frame 9, [0-9]+(\.[0-9]+)? ms (re)
    Switch at frame 9: decoder.ffmpeg failed (injected failure at frame 9); no candidate took over
    Served by: decoder.ffmpeg (h264)
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: no h264 decoder candidate is left to take over at frame 9 (1 attempt)
