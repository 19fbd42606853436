zeltra-media-host transcode, on the fixed candidate table: the decoder
policy's order for the input, the encoder policy's for the output, one
report for both.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

FFmpeg's VP9 decoder fails at frame 17, libvpx's takes over, and the output
has every frame of the input.

  $ new_case transcode_fallback_mid_stream
  $ zeltra-media-host encode clip.webm --codec vp9 --frames 30 > /dev/null
  $ zeltra-media-host transcode clip.webm out.mkv --codec h264 --threads 1 --inject-failure decoder.ffmpeg@frame=17 --disable decoder.v4l2m2m.vp9 --disable encoder.nvenc.h264 2>../stderr
  clip.webm: vp9 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9), decoder.libvpx.vp9 (libvpx-vp9)
    Trial order: decoder.ffmpeg, decoder.libvpx.vp9
      dropped decoder.v4l2m2m.vp9: disabled
    Attempt 1: decoder.ffmpeg (vp9): served, then failed after 17 frames: injected failure at frame 17, 22.000 ms
    Attempt 2: decoder.libvpx.vp9 (libvpx-vp9): opened and served, 4.000 ms
    Switch at frame 17: decoder.ffmpeg failed (injected failure at frame 17); decoder.libvpx.vp9 took over, 4.000 ms
    Served by: decoder.libvpx.vp9 (libvpx-vp9)
    Frames from: decoder.ffmpeg frames 0-16, decoder.libvpx.vp9 frames 17-29
    Frames decoded: 30
  out.mkv: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.ffmpeg, encoder.libx264.h264
      dropped encoder.nvenc.h264: disabled
    Attempt 1: encoder.ffmpeg (libx264): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
    Pass 1: 30 frames, 30 packets, 12.000 ms
    Frames encoded: 30
    Wrote out\.mkv: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
    Warning: the video stream's 259 kbit/s falls short of the target of 400 kbit/s by more than a third
  $ cat ../stderr
  $ zeltra-media-host decode out.mkv > /dev/null

A decoder that crashes in its worker mid-stream hands over the same way:
the output still has every frame of the input, from a file and from a pipe.

  $ zeltra-media-host transcode clip.webm crashed.mkv --codec h264 --threads 1 --inject-failure decoder.ffmpeg@frame=12:crash --disable decoder.v4l2m2m.vp9 --disable encoder.nvenc.h264 2>../stderr | grep -E 'Switch|Frames'
    Switch at frame 12: decoder.ffmpeg failed (crashed: SIGSEGV at frame 12); decoder.libvpx.vp9 took over, 4.000 ms
    Frames from: decoder.ffmpeg frames 0-11, decoder.libvpx.vp9 frames 12-29
    Frames decoded: 30
    Frames encoded: 30
  $ zeltra-media-host transcode - piped.mkv --codec h264 --threads 1 --inject-failure decoder.ffmpeg@frame=12:abort --disable decoder.v4l2m2m.vp9 --disable encoder.nvenc.h264 < clip.webm 2>>../stderr | grep -E 'Frames (decoded|encoded)'
    Frames decoded: 30
    Frames encoded: 30
  $ cat ../stderr
  $ zeltra-media-host decode crashed.mkv | grep 'Frames decoded'
    Frames decoded: 30

The audio goes along where the container takes it, with a warning where
it does not; --no-audio leaves it out.

  $ new_case transcode_copies_audio
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v libx264 -bf 2 -c:a aac in.mkv
  $ zeltra-media-host transcode in.mkv out.mp4 --codec h264 --threads 1 --disable encoder.nvenc.h264 2>../stderr
  in.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 22.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 50
  out.mp4: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.ffmpeg, encoder.libx264.h264
      dropped encoder.nvenc.h264: disabled
    Attempt 1: encoder.ffmpeg (libx264): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
    Pass 1: 50 frames, 50 packets, 6.000 ms
    Frames encoded: 50
    Wrote out\.mp4: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
    Copied from the input: #1 aac
  $ cat ../stderr
  $ ffmpeg -nostdin -v error -i out.mp4 -map 0:a -c copy -f null -

Transcode leaves out audio:

  $ new_case transcode_leaves_out_audio
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v libx264 -bf 2 -c:a aac in.mkv
  $ zeltra-media-host transcode in.mkv out.webm --codec vp9 --threads 1 --json 2>../stderr
  {
    "command": "transcode",
    "policy_timings": {
      "create_ms": 2.0,
      "settings_ms": 0.0
    },
    "decode": {
      "file": "in.mkv",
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
          "ms": 22.0,
          "open_ms": 1.0,
          "first_frame_ms": 1.0,
          "packets_fed": 3,
          "frames": 50,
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
          "last_frame": 49,
          "frames": 50
        }
      ],
      "frames": 50,
      "switches": [],
      "fallback_buffer_peak_bytes": 67083,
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
        "to_first_frame_ms": 16.0
      },
      "error": null
    },
    "encode": {
      "file": "out.webm",
      "kind": "encoder",
      "codec_id": "vp9",
      "width": 320,
      "height": 240,
      "candidates": [
        {
          "name": "encoder.libvpx.vp9",
          "codecs": [
            "libvpx-vp9"
          ]
        }
      ],
      "trial_order": [
        "encoder.libvpx.vp9"
      ],
      "accounts": [
        {
          "name": "encoder.libvpx.vp9",
          "fate": "kept",
          "phrase": "kept",
          "stage": "sort",
          "position": 0
        }
      ],
      "attempts": [
        {
          "name": "encoder.libvpx.vp9",
          "codec": "libvpx-vp9",
          "outcome": "served",
          "reason": null,
          "injected": false,
          "ms": 5.0,
          "open_ms": 1.0,
          "first_packet_ms": 2.0,
          "frames_fed": 25,
          "isolated": false
        }
      ],
      "served_by": "encoder.libvpx.vp9",
      "served_codec": "libvpx-vp9",
      "frames": 50,
      "passes": [
        {
          "pass": 1,
          "frames": 50,
          "packets": 50,
          "stats_bytes": 0,
          "ms": 6.0
        }
      ],
      "restarts": [],
      "output_bytes": 80627,
      "stream_kbits": 318.756,
      "copied": [],
      "warnings": [
        "audio stream #1 aac left out: WebM cannot hold it"
      ],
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
      "error": null
    },
    "ok": true
  }
  $ cat ../stderr

Transcode no audio:

  $ new_case transcode_no_audio
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v libx264 -bf 2 -c:a aac in.mkv
  $ zeltra-media-host transcode in.mkv out.mkv --codec mpeg2video --threads 1 --no-audio --multipass 2>../stderr
  in.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1 (pass 1): decoder.ffmpeg (h264): opened and served, 22.000 ms
    Attempt 2 (pass 2): decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 50
  out.mkv: mpeg2video video, 320x240, 400 kbit/s, two passes
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (mpeg2video)
    Pass 1: 50 frames, 50 packets, wrote 6583 bytes of statistics, 6.000 ms
    Pass 2: 50 frames, 50 packets, read the 6583 bytes of statistics of pass 1, 6.000 ms
    Frames encoded: 50
    Wrote out\.mkv: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
  $ cat ../stderr

Standard input can be read once: one pass only.

  $ new_case transcode_standard_input
  $ zeltra-media-host encode in.mkv --codec h264 --frames 20 > /dev/null
  $ zeltra-media-host transcode - out.ts --codec mpeg2video --threads 1 < in.mkv 2>../stderr
  standard input: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 22.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 20
  out.ts: mpeg2video video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
    Trial order: encoder.ffmpeg, encoder.vaapi.mpeg2video
    Attempt 1: encoder.ffmpeg (mpeg2video): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (mpeg2video)
    Pass 1: 20 frames, 20 packets, 6.000 ms
    Frames encoded: 20
    Wrote out\.ts: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
    Warning: the video stream's 656 kbit/s exceeds the target of 400 kbit/s by more than a third
  $ cat ../stderr

Transcode standard input multipass:

  $ new_case transcode_standard_input_multipass
  $ zeltra-media-host encode in.mkv --codec h264 --frames 20 > /dev/null
  $ zeltra-media-host transcode - out.mkv --codec h264 --multipass < in.mkv 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: standard input: a multi-pass transcode reads its input once for each pass, which a pipe cannot give; give a file
  $ media_test_files only . in.mkv

A failed transcode leaves the output that was there as it was.

  $ new_case transcode_failure_keeps_target
  $ zeltra-media-host encode in.mkv --codec h264 --frames 20 > /dev/null
  $ media_test_files random out.mkv 100 5
  $ media_test_files random before.mkv 100 5
  $ zeltra-media-host transcode in.mkv out.mkv --codec h264 --inject-failure decoder.ffmpeg@frame=5 --exclusive decoder.ffmpeg 2>../stderr
  in.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg
      dropped decoder.cuda.h264: displaced by the exclusive implementation
    Attempt 1: decoder.ffmpeg (h264): served, then failed after 5 frames: injected failure at frame 5, 22.000 ms
    Switch at frame 5: decoder.ffmpeg failed (injected failure at frame 5); no candidate took over
    Served by: decoder.ffmpeg (h264)
    Frames from: decoder.ffmpeg frames 0-4
  out.mkv: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264
    Attempt 1: encoder.nvenc.h264 (h264_vaapi): failed to open: Invalid argument (A hardware frames reference is required to associate the encoding device.), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: in.mkv: no h264 decoder candidate is left to take over at frame 5 (1 attempt)
  $ cmp out.mkv before.mkv

An encoder made to fail at a frame before its first packet hands over to
the next encoder, which starts again from the first frame: the output has
every frame of the input.

  $ new_case transcode_encoder_fails_before_its_first_packet
  $ zeltra-media-host encode in.mkv --codec h264 --frames 30 > /dev/null
  $ zeltra-media-host transcode in.mkv out.mkv --codec h264 --threads 1 --inject-failure encoder.ffmpeg@frame=10 2>../stderr
  in.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 33.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 30
  out.mkv: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264
    Attempt 1: encoder.nvenc.h264 (h264_vaapi): failed to open: Invalid argument (A hardware frames reference is required to associate the encoding device.), 2.000 ms, in a worker that exited with status 0
    Attempt 2: encoder.ffmpeg (libx264): failed before the first packet after 10 frames: injected failure at frame 10, 5.000 ms
    Attempt 3: encoder.libx264.h264 (libx264rgb): opened and served, 5.000 ms
    Served by: encoder.libx264.h264 (libx264rgb)
    Pass 1: 30 frames, 30 packets, 6.000 ms
    Frames encoded: 30
    Wrote out\.mkv: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
  $ cat ../stderr
  $ ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 out.mkv
  30

An encoder that fails after its first packet cannot be swapped without
breaking the output's stream, and the next one cannot start again from the
first frame of a pipe: the transcode ends, and the file that the output
would replace stays as it was (from a file, media_host_encoder_restart.t).

  $ new_case transcode_encoder_fails_mid_stream
  $ zeltra-media-host encode in.mkv --codec h264 --frames 80 > /dev/null
  $ media_test_files random out.mkv 100 5
  $ cp out.mkv before.mkv
  $ zeltra-media-host transcode - out.mkv --codec h264 --threads 1 --inject-failure encoder.ffmpeg@frame=60 < in.mkv 2>../stderr
  standard input: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 26.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 60
  out.mkv: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_vaapi)
    Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264
    Attempt 1: encoder.nvenc.h264 (h264_vaapi): failed to open: Invalid argument (A hardware frames reference is required to associate the encoding device.), 2.000 ms, in a worker that exited with status 0
    Attempt 2: encoder.ffmpeg (libx264): served, then failed after 60 frames: injected failure at frame 60, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
  [1]
  $ cat ../stderr
  zeltra-media-host: out.mkv: encoder.ffmpeg (libx264) failed after 60 frames: injected failure at frame 60; not written: the next encoder would start again from the first frame, and a pipe cannot give the input again; give a file
  $ cmp out.mkv before.mkv
