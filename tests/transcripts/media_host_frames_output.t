decode --output: what was written, in the report; a decode that fails, or an
output that cannot be written, leaves the file of frames that was there as
it was. On the fixed candidate table.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Frames with timestamps 12 ms apart, of which the output leaves three out.

  $ new_case frames_output_report
  $ ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 20 -vf 'setpts='"'"'if(between(N,6,11),(240+(N-6)*12)/1000/TB,N*40/1000/TB)'"'"'' -fps_mode passthrough -c:v libx264 -bf 0 clip.mkv
  $ zeltra-media-host decode clip.mkv --output frames.framemd5 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 20
    Wrote frames.framemd5 (framemd5): 17 frames, 1575 bytes, 3 frames left out where the ffmpeg program leaves them out
  $ cat ../stderr

Frames output json:

  $ new_case frames_output_json
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 12 > /dev/null
  $ zeltra-media-host decode clip.mkv --output frames.y4m --json 2>../stderr
  {
    "command": "decode",
    "policy_timings": {
      "create_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
      "settings_ms": 0.0
    },
    "inputs": [
      {
        "file": "clip.mkv",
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
            "ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "open_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
            "first_frame_ms": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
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
        "fallback_buffer_peak_bytes": [0-9]+(\.[0-9]+)?([eE]-?[0-9]+)?, (re)
        "frames_out": {
          "file": "frames.y4m",
          "format": "y4m",
          "frames": 12,
          "left_out": 0,
          "bytes": 1382532
        },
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

Frames output of a truncated input keeps the file:

  $ new_case frames_output_of_a_truncated_input_keeps_the_file
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --frames 50 > /dev/null
  $ media_test_files truncate clip.mkv cut.mkv 50
  $ zeltra-media-host decode clip.mkv --output frames.framemd5 > /dev/null
  $ cp frames.framemd5 before.framemd5
  $ zeltra-media-host decode cut.mkv --output frames.framemd5 2>../stderr
  cut.mkv: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
    Trial order: decoder.ffmpeg, decoder.cuda.mpeg2
    Attempt 1: decoder\.ffmpeg \(mpeg2video\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (mpeg2video)
    Decoding errors: 1, the first: File ended prematurely
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.mkv: truncated: 22 frames decoded, up to 0.88 s of the 2.00 s that the container announces
  $ cmp frames.framemd5 before.framemd5
  $ media_test_files only . clip.mkv cut.mkv frames.framemd5 before.framemd5

Frames output cannot be written:

  $ new_case frames_output_cannot_be_written
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --output no-such-directory/frames.y4m 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
  [1]
  $ cat ../stderr
  zeltra-media-host: no-such-directory/frames.y4m: cannot open the directory 'no-such-directory': No such file or directory

Writes that fail (files limited to 50 KiB, SIGXFSZ ignored so that the
write reports EFBIG) after an earlier decode wrote the file whole.

  $ new_case frames_output_write_fails_keeps_the_file
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --output frames.y4m > /dev/null
  $ cp frames.y4m before.y4m
  $ sh -c 'trap '"'"''"'"' XFSZ && ulimit -f 100 && exec "$1" decode clip.mp4 --output frames.y4m' sh "$ZELTRA_MEDIA_HOST" 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder\.ffmpeg \(h264\): opened and served, [0-9]+(\.[0-9]+)? ms (re)
    Served by: decoder.ffmpeg (h264)
  [1]
  $ cat ../stderr
  zeltra-media-host: frames.y4m: cannot write 'frames.y4m': File too large
  $ cmp frames.y4m before.y4m
  $ media_test_files only . clip.mp4 frames.y4m before.y4m
