zeltra-media-host decoding what its own encode mode wrote, on the fixed
candidate table (tests/media_host/fixed_table_main.cpp): every frame must
come back, in every container, and the report says which candidate served.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Round trip h264 mp4:

  $ new_case round_trip_h264_mp4
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 50 > /dev/null
  $ zeltra-media-host decode clip.mp4 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 50
  $ cat ../stderr

Round trip h264 mkv:

  $ new_case round_trip_h264_mkv
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 31 > /dev/null
  $ zeltra-media-host decode clip.mkv 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 31
  $ cat ../stderr

Round trip h264 ts:

  $ new_case round_trip_h264_ts
  $ zeltra-media-host encode clip.ts --codec h264 --frames 27 --size 176x144 > /dev/null
  $ zeltra-media-host decode clip.ts 2>../stderr
  clip.ts: h264 video, 176x144
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 27
  $ cat ../stderr

Round trip mpeg2 ts:

  $ new_case round_trip_mpeg2_ts
  $ zeltra-media-host encode clip.ts --codec mpeg2video --frames 37 > /dev/null
  $ zeltra-media-host decode clip.ts 2>../stderr
  clip.ts: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
    Trial order: decoder.ffmpeg, decoder.cuda.mpeg2
    Attempt 1: decoder.ffmpeg (mpeg2video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg2video)
    Frames decoded: 37
  $ cat ../stderr

Round trip mpeg2 mpg:

  $ new_case round_trip_mpeg2_mpg
  $ zeltra-media-host encode clip.mpg --codec mpeg2video --frames 25 > /dev/null
  $ zeltra-media-host decode clip.mpg 2>../stderr
  clip.mpg: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
    Trial order: decoder.ffmpeg, decoder.cuda.mpeg2
    Attempt 1: decoder.ffmpeg (mpeg2video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg2video)
    Frames decoded: 25
  $ cat ../stderr

Round trip mpeg1 mpg:

  $ new_case round_trip_mpeg1_mpg
  $ zeltra-media-host encode clip.mpg --codec mpeg1video --frames 29 > /dev/null
  $ zeltra-media-host decode clip.mpg 2>../stderr
  clip.mpg: mpeg1video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg1video)
    Trial order: decoder.ffmpeg
    Attempt 1: decoder.ffmpeg (mpeg1video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg1video)
    Frames decoded: 29
  $ cat ../stderr

Round trip mpeg1 mkv:

  $ new_case round_trip_mpeg1_mkv
  $ zeltra-media-host encode clip.mkv --codec mpeg1video --frames 33 > /dev/null
  $ zeltra-media-host decode clip.mkv 2>../stderr
  clip.mkv: mpeg1video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg1video)
    Trial order: decoder.ffmpeg
    Attempt 1: decoder.ffmpeg (mpeg1video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg1video)
    Frames decoded: 33
  $ cat ../stderr

Round trip h264 multipass:

  $ new_case round_trip_h264_multipass
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 40 --multipass --bitrate 150 > /dev/null
  $ zeltra-media-host decode clip.mkv 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 40
  $ cat ../stderr

Decode json:

  $ new_case decode_json
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 12 > /dev/null
  $ zeltra-media-host decode clip.mp4 --json 2>../stderr
  {
    "command": "decode",
    "policy_timings": {
      "create_ms": 1.0,
      "settings_ms": 0.0
    },
    "inputs": [
      {
        "file": "clip.mp4",
        "kind": "decoder",
        "codec_id": "h264",
        "stream_codec": "h264",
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
              "h264"
            ]
          },
          {
            "name": "decoder.cuda.h264",
            "codecs": [
              "h264"
            ]
          }
        ],
        "trial_order": [
          "decoder.ffmpeg",
          "decoder.cuda.h264"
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
            "name": "decoder.cuda.h264",
            "fate": "kept",
            "phrase": "kept",
            "stage": "sort",
            "position": 1
          }
        ],
        "attempts": [
          {
            "name": "decoder.ffmpeg",
            "codec": "h264",
            "outcome": "served",
            "reason": null,
            "injected": false,
            "ms": 4.0,
            "open_ms": 1.0,
            "first_frame_ms": 1.0,
            "packets_fed": 3,
            "frames": 12,
            "decoding_errors": 0,
            "error_messages": [],
            "isolated": false
          }
        ],
        "served_by": "decoder.ffmpeg",
        "served_codec": "h264",
        "served_frames": [
          {
            "name": "decoder.ffmpeg",
            "codec": "h264",
            "first_frame": 0,
            "last_frame": 11,
            "frames": 12
          }
        ],
        "frames": 12,
        "switches": [],
        "fallback_buffer_peak_bytes": 8066,
        "frames_out": null,
        "timings": {
          "probe_ms": 1.0,
          "options_ms": 1.0,
          "sort_ms": 1.0,
          "filter_disabled_ms": 1.0,
          "explain_ms": 1.0,
          "failed_trials_ms": 0.0,
          "open_ms": 1.0,
          "first_frame_ms": 1.0,
          "to_first_frame_ms": 17.0
        },
        "error": null
      }
    ],
    "ok": true
  }
  $ cat ../stderr

libvpx gives no packet in pass 1 and all its statistics at the end.

  $ new_case round_trip_vp9_multipass
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 20 --multipass --threads 1 > /dev/null
  $ zeltra-media-host decode clip.webm 2>../stderr
  clip.webm: vp9 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9), decoder.libvpx.vp9 (libvpx-vp9)
    Trial order: decoder.ffmpeg, decoder.v4l2m2m.vp9, decoder.libvpx.vp9
    Attempt 1: decoder.ffmpeg (vp9): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (vp9)
    Frames decoded: 20
  $ cat ../stderr

A codec that the library has no id for gets libavcodec's name as its id.

  $ new_case codec_id_of_its_own
  $ media_test_files y4m raw.y4m
  $ zeltra-media-host decode raw.y4m 2>../stderr
  raw.y4m: rawvideo video, 32x32
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (rawvideo)
    Trial order: decoder.ffmpeg
    Attempt 1: decoder.ffmpeg (rawvideo): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (rawvideo)
    Frames decoded: 5
  $ cat ../stderr

A complete FLV whose B-frames start its timestamps after zero is not
taken for a cut one.

  $ new_case flv_with_b_frames_is_complete
  $ zeltra-media-host encode clip.flv --codec h264 --frames 104 > /dev/null
  $ zeltra-media-host decode clip.flv 2>../stderr
  clip.flv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 104
  $ cat ../stderr
