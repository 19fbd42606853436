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
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
    Frames decoded: 20
    Wrote frames.framemd5 (framemd5): 17 frames, 1575 bytes, 3 frames left out where the ffmpeg program leaves them out
  $ cat ../stderr

Frames output json:

  $ new_case frames_output_json
  $ zeltra-media-host encode clip.mkv --codec h264 --frames 12 > /dev/null
  $ zeltra-media-host decode clip.mkv --output frames.y4m --json > report.json 2>../stderr
  $ jq '{frames_out: .inputs[0].frames_out, ok}' report.json
  {
    "frames_out": {
      "file": "frames.y4m",
      "format": "y4m",
      "frames": 12,
      "left_out": 0,
      "bytes": 1382532
    },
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
    Attempt 1: decoder.ffmpeg (mpeg2video): opened and served, 4.000 ms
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
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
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
    Attempt 1: decoder.ffmpeg (h264): opened and served, 4.000 ms
    Served by: decoder.ffmpeg (h264)
  [1]
  $ cat ../stderr
  zeltra-media-host: frames.y4m: cannot write 'frames.y4m': File too large
  $ cmp frames.y4m before.y4m
  $ media_test_files only . clip.mp4 frames.y4m before.y4m
