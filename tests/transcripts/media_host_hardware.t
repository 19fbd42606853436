Hardware candidates on a machine without the hardware, on this machine's
own candidates: the CUDA decoders and the NVENC encoder fail to open
("Operation not permitted": the driver library cannot be loaded), and so do
the V4L2 and QSV ones, and the host reports every attempt and falls back.
On a machine with an NVIDIA driver they would open and serve instead, so the
transcript is skipped there. media_host_fallback.t has the same cases on
the fixed table.

  $ . "$TESTDIR/lib.sh"
  $ skip_with_nvidia_driver

Ffmpeg decoder disabled:

  $ new_case ffmpeg_decoder_disabled
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 10 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmpeg 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.cuda.h264, decoder.v4l2m2m.h264, decoder.qsv.h264
      dropped decoder.ffmpeg: disabled
    Attempt 1: decoder.cuda.h264 (h264_cuvid): failed to open: Operation not permitted (Cannot load libnvcuvid.so.1; Failed loading nvcuvid.), 2.000 ms, in a worker that exited with status 0
    Attempt 2: decoder.v4l2m2m.h264 (h264_v4l2m2m): failed to open: Invalid argument (Could not find a valid device; can't configure decoder), 2.000 ms, in a worker that exited with status 0
    Attempt 3: decoder.qsv.h264 (h264_qsv): failed before the first frame after 1 packet: Function not implemented (Error initializing an internal MFX session: unsupported (-3); Error initializing an MFX session; Error decoding header), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mp4: every h264 decoder candidate failed (3 attempts)

Ffmpeg decoder disabled json:

  $ new_case ffmpeg_decoder_disabled_json
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 10 > /dev/null
  $ zeltra-media-host decode clip.mp4 --disable decoder.ffmpeg --json > report.json 2>../stderr
  [1]
  $ jq '.inputs[0] | {trial_order, accounts, attempts: [.attempts[] | {name, codec, outcome, reason}], error}' report.json
  {
    "trial_order": [
      "decoder.cuda.h264",
      "decoder.v4l2m2m.h264",
      "decoder.qsv.h264"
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
        "name": "decoder.v4l2m2m.h264",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 1
      },
      {
        "name": "decoder.qsv.h264",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 2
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
        "codec": "h264_cuvid",
        "outcome": "failed_to_open",
        "reason": "Operation not permitted (Cannot load libnvcuvid.so.1; Failed loading nvcuvid.)"
      },
      {
        "name": "decoder.v4l2m2m.h264",
        "codec": "h264_v4l2m2m",
        "outcome": "failed_to_open",
        "reason": "Invalid argument (Could not find a valid device; can't configure decoder)"
      },
      {
        "name": "decoder.qsv.h264",
        "codec": "h264_qsv",
        "outcome": "failed_before_first_frame",
        "reason": "Function not implemented (Error initializing an internal MFX session: unsupported (-3); Error initializing an MFX session; Error decoding header)"
      }
    ],
    "error": "clip.mp4: every h264 decoder candidate failed (3 attempts)"
  }
  $ cat ../stderr
  zeltra-media-host: clip.mp4: every h264 decoder candidate failed (3 attempts)

Exclusive cannot open:

  $ new_case exclusive_cannot_open
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --frames 10 > /dev/null
  $ zeltra-media-host decode clip.mkv --exclusive decoder.cuda.mpeg2 2>../stderr
  clip.mkv: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video, mpegvideo), decoder.v4l2m2m.mpeg2video (mpeg2_v4l2m2m), decoder.qsv.mpeg2video (mpeg2_qsv), decoder.cuda.mpeg2 (mpeg2_cuvid)
    Trial order: decoder.cuda.mpeg2
      dropped decoder.ffmpeg: displaced by the exclusive implementation
      dropped decoder.v4l2m2m.mpeg2video: displaced by the exclusive implementation
      dropped decoder.qsv.mpeg2video: displaced by the exclusive implementation
    Attempt 1: decoder.cuda.mpeg2 (mpeg2_cuvid): failed to open: Operation not permitted (Cannot load libnvcuvid.so.1; Failed loading nvcuvid.), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: every mpeg2video decoder candidate failed (1 attempt)

With the CUDA decoder first, it fails on the first input and serves
nothing more: the second input does not try it.

  $ new_case restricted_after_failure
  $ zeltra-media-host encode first.mkv --codec h264 --frames 12 > /dev/null
  $ zeltra-media-host encode second.mp4 --codec h264 --frames 9 > /dev/null
  $ media_test_files order cuda-first.settings h264 decoder.cuda.h264 decoder.ffmpeg
  $ zeltra-media-host decode first.mkv second.mp4 --settings cuda-first.settings 2>../stderr
  first.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.cuda.h264, decoder.ffmpeg, decoder.v4l2m2m.h264, decoder.qsv.h264
    Attempt 1: decoder.cuda.h264 (h264_cuvid): failed to open: Operation not permitted (Cannot load libnvcuvid.so.1; Failed loading nvcuvid.), 2.000 ms, in a worker that exited with status 0
    Attempt 2: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 12
  second.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg, decoder.v4l2m2m.h264, decoder.qsv.h264
      dropped decoder.cuda.h264: restricted
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 9
  $ cat ../stderr

A stream cut inside its first packet: the decoder opens, takes the packet
and fails on it; the input is opened again for the next candidate.

  $ new_case truncated_in_first_packet
  $ zeltra-media-host encode clip.ts --codec h264 --frames 10 > /dev/null
  $ media_test_files head clip.ts cut.ts 1000
  $ zeltra-media-host decode cut.ts 2>../stderr
  cut.ts: h264 video
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.ffmpeg, decoder.cuda.h264, decoder.v4l2m2m.h264, decoder.qsv.h264
    Attempt 1: decoder\.ffmpeg \(h264\): failed before the first frame after 1 packet: the stream ended, (.+, )?2\.000 ms (re)
    Attempt 2: decoder.cuda.h264 (h264_cuvid): failed to open: Operation not permitted (Cannot load libnvcuvid.so.1; Failed loading nvcuvid.), 2.000 ms, in a worker that exited with status 0
    Attempt 3: decoder.v4l2m2m.h264 (h264_v4l2m2m): failed to open: Invalid argument (Could not find a valid device; can't configure decoder), 2.000 ms, in a worker that exited with status 0
    Attempt 4: decoder.qsv.h264 (h264_qsv): failed before the first frame after 1 packet: Function not implemented (Error initializing an internal MFX session: unsupported (-3); Error initializing an MFX session; Error decoding header), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.ts: every h264 decoder candidate failed (4 attempts)

Encode nvenc falls back:

  $ new_case encode_nvenc_falls_back
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 20 2>../stderr
  clip.mp4: h264 video, 320x240, 400 kbit/s, one pass
    Candidates: encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb), encoder.nvenc.h264 (h264_nvenc), encoder.omx.h264 (h264_omx), encoder.qsv.h264 (h264_qsv), encoder.v4l2m2m.h264 (h264_v4l2m2m), encoder.vaapi.h264 (h264_vaapi)
    Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264, encoder.omx.h264, encoder.qsv.h264, encoder.v4l2m2m.h264, encoder.vaapi.h264
    Attempt 1: encoder.nvenc.h264 (h264_nvenc): failed to open: Operation not permitted (Cannot load libcuda.so.1), 2.000 ms, in a worker that exited with status 0
    Attempt 2: encoder.ffmpeg (libx264): opened and served, 5.000 ms
    Served by: encoder.ffmpeg (libx264)
    Pass 1: 20 frames, 20 packets, 5.000 ms
    Frames encoded: 20
    Wrote clip\.mp4: [0-9]+(\.[0-9]+)? bytes, [0-9]+(\.[0-9]+)? kbit/s (re)
    Warning: the video stream's [0-9]+(\.[0-9]+)? kbit/s falls short of the target of 400 kbit/s by more than a third (re)
  $ cat ../stderr

Every candidate switched off but the hardware decoders, which fail here:

  $ new_case every_candidate_switched_off_but_hardware
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mkv --disable decoder.ffmpeg --disable decoder.cuda.h264 2>../stderr
  clip.mkv: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.v4l2m2m.h264 (h264_v4l2m2m), decoder.qsv.h264 (h264_qsv), decoder.cuda.h264 (h264_cuvid)
    Trial order: decoder.v4l2m2m.h264, decoder.qsv.h264
      dropped decoder.ffmpeg: disabled
      dropped decoder.cuda.h264: disabled
    Attempt 1: decoder.v4l2m2m.h264 (h264_v4l2m2m): failed to open: Invalid argument (Could not find a valid device; can't configure decoder), 2.000 ms, in a worker that exited with status 0
    Attempt 2: decoder.qsv.h264 (h264_qsv): failed before the first frame after 1 packet: Function not implemented (Error initializing an internal MFX session: unsupported (-3); Error initializing an MFX session; Error decoding header), 2.000 ms, in a worker that exited with status 0
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mkv: every h264 decoder candidate failed (2 attempts)
