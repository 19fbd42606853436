zeltra-media-host on inputs that cannot be decoded, on the fixed candidate
table: one line on standard error naming the file and what failed, exit
status 1; and damage, limits and reports that cannot be written.

  $ . "$TESTDIR/lib.sh"
  $ use_fixed_candidate_table

Missing input:

  $ new_case missing_input
  $ zeltra-media-host decode missing.mkv 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: missing.mkv: cannot open: No such file or directory

Random bytes:

  $ new_case random_bytes
  $ media_test_files random noise.mp4 65536 7
  $ zeltra-media-host decode noise.mp4 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: noise.mp4: cannot open: Invalid data found when processing input

Truncated mkv:

  $ new_case truncated_mkv
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --frames 50 > /dev/null
  $ media_test_files truncate clip.mkv cut.mkv 50
  $ zeltra-media-host decode cut.mkv 2>../stderr
  cut.mkv: mpeg2video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
    Trial order: decoder.ffmpeg, decoder.cuda.mpeg2
    Attempt 1: decoder.ffmpeg (mpeg2video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg2video)
    Decoding errors: 1, the first: File ended prematurely
  [1]
  $ cat ../stderr
  zeltra-media-host: cut\.mkv: truncated: [0-9]+(\.[0-9]+)? frames decoded, up to [0-9]+(\.[0-9]+)? s of the 2\.00 s that the container announces (re)

Truncated mp4:

  $ new_case truncated_mp4
  $ zeltra-media-host encode clip.mp4 --codec mpeg2video --frames 50 > /dev/null
  $ media_test_files truncate clip.mp4 cut.mp4 50
  $ zeltra-media-host decode cut.mp4 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.mp4: cannot open: Invalid data found when processing input

No video stream:

  $ new_case no_video_stream
  $ media_test_files wav sound.wav
  $ zeltra-media-host decode sound.wav 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: sound.wav: no video stream

One failing input does not stop the others; the run still fails.

  $ new_case several_inputs_one_missing
  $ zeltra-media-host encode clip.mpg --codec mpeg1video --frames 8 > /dev/null
  $ zeltra-media-host decode missing.mpg clip.mpg 2>../stderr
  clip.mpg: mpeg1video video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (mpeg1video)
    Trial order: decoder.ffmpeg
    Attempt 1: decoder.ffmpeg (mpeg1video): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (mpeg1video)
    Frames decoded: 8
  [1]
  $ cat ../stderr
  zeltra-media-host: missing.mpg: cannot open: No such file or directory

Unreadable settings:

  $ new_case unreadable_settings
  $ media_test_files random bad.settings 40 3
  $ zeltra-media-host decode clip.mkv --settings bad.settings --json > report.json 2>../stderr
  [1]
  $ jq '{inputs, error, ok}' report.json
  {
    "inputs": [],
    "error": "bad.settings: not a settings file: not a property stream: the magic bytes 'ZPT' are missing, at byte 0",
    "ok": false
  }
  $ cat ../stderr
  zeltra-media-host: bad.settings: not a settings file: not a property stream: the magic bytes 'ZPT' are missing, at byte 0

Overwritten bytes: libavcodec conceals what it can and the host counts
what it reported; --strict makes that a failure.

  $ new_case damaged_stream_counts_its_errors
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 100 --size 640x480 --bitrate 2000 > /dev/null
  $ media_test_files damage clip.mkv bad.mkv 200 11
  $ zeltra-media-host decode bad.mkv --json > report.json 2>../stderr
  $ jq '{ok, attempt: .inputs[0].attempts[0] | {outcome, frames, decoding_errors, error_messages}}' report.json
  {
    "ok": true,
    "attempt": {
      "outcome": "served",
      "frames": 100,
      "decoding_errors": 2,
      "error_messages": [
        "left block unavailable for requested intra mode",
        "error while decoding MB 0 18, bytestream 27642"
      ]
    }
  }
  $ cat ../stderr

Damaged stream strict:

  $ new_case damaged_stream_strict
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 100 --size 640x480 --bitrate 2000 > /dev/null
  $ media_test_files damage clip.mkv bad.mkv 200 11
  $ zeltra-media-host decode bad.mkv --strict 2>../stderr
  bad.mkv: h264 video, 640x480
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Decoding errors: 2, the first: left block unavailable for requested intra mode
  [1]
  $ cat ../stderr
  zeltra-media-host: bad.mkv: damaged: 2 decoding errors (--strict)

A transcode under --strict fails on it too, and writes no output.

  $ zeltra-media-host transcode bad.mkv out.mkv --codec h264 --strict > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: bad.mkv: damaged: 2 decoding errors (--strict)
  $ ls
  bad.mkv
  clip.mkv

One decoding error is enough for --strict: a raw stream cut in the middle
of a frame (a raw stream announces no length, so it is not truncated) has
exactly one; without --strict it decodes.

  $ new_case one_decoding_error_strict
  $ zeltra-media-host encode clip.h264 --codec h264 --frames 10 > /dev/null
  $ media_test_files truncate clip.h264 cut.h264 85
  $ zeltra-media-host decode cut.h264 2>../stderr | tail -n 2
    Decoding errors: 1, the first: error while decoding MB 18 14, bytestream -6
    Frames decoded: 6
  $ cat ../stderr
  $ zeltra-media-host decode cut.h264 --strict > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.h264: damaged: 1 decoding error (--strict)

Under --strict, --output of a damaged stream is not written, and a file
that was there stays as it was:

  $ zeltra-media-host decode cut.h264 --strict --output frames.y4m > /dev/null 2>&1
  [1]
  $ ls
  clip.h264
  cut.h264
  $ echo earlier > frames.y4m
  $ zeltra-media-host decode cut.h264 --strict --output frames.y4m > /dev/null 2>&1
  [1]
  $ cat frames.y4m
  earlier

Damage in the last packets of a complete file is decoding errors, not a
cut: the decoder refuses the three zeroed packets, and the file decodes
with the frames before them, as the ffmpeg program decodes it; the frames
are written.

  $ new_case damage_in_the_last_packets
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 40 > /dev/null
  $ media_test_files zero-packets clip.mkv zeroed.mkv 3
  $ zeltra-media-host decode zeroed.mkv --output frames.framemd5 2>../stderr | tail -n 3
    Decoding errors: 15, the first: Invalid NAL unit size (0 > 724).
    Frames decoded: 37
    Wrote frames.framemd5 (framemd5): 37 frames, 3175 bytes
  $ cat ../stderr
  $ grep -c '^0,' frames.framemd5
  37

A file that ends early is truncated: one cut a packet short (its last
frame of 40 ms is missing) ends 40 ms before the 2.00 s that Matroska
announces, more than the half frame that its millisecond durations allow;
the whole file is not truncated.

  $ new_case cut_a_packet_short
  $ zeltra-media-host encode clip.mkv --codec mpeg2video --frames 50 > /dev/null
  $ media_test_files cut-packets clip.mkv cut.mkv 1
  $ zeltra-media-host decode cut.mkv > /dev/null 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: cut.mkv: truncated: 49 frames decoded, up to 1.96 s of the 2.00 s that the container announces
  $ zeltra-media-host decode clip.mkv 2>../stderr | tail -n 1
    Frames decoded: 50
  $ cat ../stderr

Frames beyond the pixel limit are refused before any decoder opens.

  $ new_case frames_beyond_the_pixel_limit
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --max-pixels 76799 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mp4: frames of 320x240 (76800 pixels) are beyond the limit of 76799 pixels (--max-pixels)

Frames at the pixel limit:

  $ new_case frames_at_the_pixel_limit
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --max-pixels 76800 2>../stderr
  clip.mp4: h264 video, 320x240
    Stream: #0, the only video stream
    Candidates: decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
    Trial order: decoder.ffmpeg, decoder.cuda.h264
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 5
  $ cat ../stderr

A raw stream whose sequence parameter set declares 16000x16000 pictures
(its slices are of 320x240): the decoders that read the stream information
are held to the limit as well, so that it is refused at once, without the
gigabytes of its pictures.

  $ new_case declared_beyond_the_pixel_limit
  $ zeltra-media-host encode clip.h264 --codec h264 --frames 5 > /dev/null
  $ media_test_files sps-size clip.h264 huge.h264 16000 16000
  $ zeltra-media-host decode huge.h264 2>../stderr
  huge.h264: h264 video, 16000x16000
    Stream: #0, the only video stream
  [1]
  $ cat ../stderr
  zeltra-media-host: huge.h264: frames of 16000x16000 (256000000 pixels) are beyond the limit of 35389440 pixels (--max-pixels)

No such stream:

  $ new_case no_such_stream
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ zeltra-media-host decode clip.mp4 --stream 1 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: clip.mp4: no stream #1 (the file has 1 stream)

Report cannot be written:

  $ new_case report_cannot_be_written
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ sh -c 'exec "$1" decode clip.mp4 --json > /dev/full' sh "$ZELTRA_MEDIA_HOST" 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: standard output: cannot write the report

A report that cannot be written fails the run.

  $ new_case report_past_the_file_size_limit
  $ zeltra-media-host encode clip.mp4 --codec h264 --frames 5 > /dev/null
  $ sh "$TESTDIR/../with_file_size_limit.sh" 1 sh -c 'exec "$1" decode clip.mp4 --json > report.json' sh "$ZELTRA_MEDIA_HOST" 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-media-host: standard output: cannot write the report
