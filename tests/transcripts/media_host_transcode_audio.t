zeltra-media-host transcode: the audio it copies, the frame rates it
encodes at, and what a failed transcode says.

  $ . "$TESTDIR/lib.sh"

Each audio codec goes into each container that can hold it so that it reads
back as audio; where the container cannot (its muxer refuses the codec or
its header, holds it only as an experimental feature, or would write it as
a data stream nothing reads as audio), it is left out with a warning. What
is copied reads back and decodes without an error.

  $ new_case audio_by_container
  $ for codec in aac pcm_s16le libopus flac mp2 libvorbis; do
  >   ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=sample_rate=48000 -t 1 -c:v libx264 -c:a $codec -ac 2 in-$codec.mkv
  > done
  $ while read -r container codecs; do
  >   for codec in $codecs; do
  >     out=out-$codec.$container
  >     zeltra-media-host transcode in-$codec.mkv $out --codec mpeg2video --threads 1 > report 2>../stderr || echo "exit $?"
  >     result=$(grep -oE 'Copied from the input: .*|audio stream .* left out: .*' report)
  >     audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 $out | grep . | sort -u | tr '\n' ' ')
  >     errors=$(ffmpeg -nostdin -v error -i $out -map 0:a? -f null - 2>&1 | wc -l)
  >     echo "$container $codec: $result | ffprobe: ${audio:-no audio} | $errors errors | $(cat ../stderr)"
  >   done
  > done <<'TABLE'
  > mpg aac pcm_s16le libopus flac libvorbis mp2
  > mov libopus flac aac pcm_s16le
  > mp4 flac pcm_s16le aac libopus
  > ts pcm_s16le flac libvorbis aac libopus mp2
  > mkv flac libvorbis pcm_s16le
  > TABLE
  mpg aac: audio stream #1 aac left out: MPEG-1 Systems / MPEG program stream cannot hold it | ffprobe: no audio | 0 errors | 
  mpg pcm_s16le: audio stream #1 pcm_s16le left out: MPEG-1 Systems / MPEG program stream cannot hold it | ffprobe: no audio | 0 errors | 
  mpg libopus: audio stream #1 opus left out: MPEG-1 Systems / MPEG program stream cannot hold it | ffprobe: no audio | 0 errors | 
  mpg flac: audio stream #1 flac left out: MPEG-1 Systems / MPEG program stream cannot hold it | ffprobe: no audio | 0 errors | 
  mpg libvorbis: audio stream #1 vorbis left out: MPEG-1 Systems / MPEG program stream cannot hold it | ffprobe: no audio | 0 errors | 
  mpg mp2: Copied from the input: #1 mp2 | ffprobe: mp2  | 0 errors | 
  mov libopus: audio stream #1 opus left out: QuickTime / MOV cannot hold it | ffprobe: no audio | 0 errors | 
  mov flac: audio stream #1 flac left out: QuickTime / MOV cannot hold it | ffprobe: no audio | 0 errors | 
  mov aac: Copied from the input: #1 aac | ffprobe: aac  | 0 errors | 
  mov pcm_s16le: Copied from the input: #1 pcm_s16le | ffprobe: pcm_s16le  | 0 errors | 
  mp4 flac: audio stream #1 flac left out: MP4 (MPEG-4 Part 14) cannot hold it | ffprobe: no audio | 0 errors | 
  mp4 pcm_s16le: audio stream #1 pcm_s16le left out: MP4 (MPEG-4 Part 14) cannot hold it | ffprobe: no audio | 0 errors | 
  mp4 aac: Copied from the input: #1 aac | ffprobe: aac  | 0 errors | 
  mp4 libopus: Copied from the input: #1 opus | ffprobe: opus  | 0 errors | 
  ts pcm_s16le: audio stream #1 pcm_s16le left out: MPEG-TS (MPEG-2 Transport Stream) cannot hold it | ffprobe: no audio | 0 errors | 
  ts flac: audio stream #1 flac left out: MPEG-TS (MPEG-2 Transport Stream) cannot hold it | ffprobe: no audio | 0 errors | 
  ts libvorbis: audio stream #1 vorbis left out: MPEG-TS (MPEG-2 Transport Stream) cannot hold it | ffprobe: no audio | 0 errors | 
  ts aac: Copied from the input: #1 aac | ffprobe: aac  | 0 errors | 
  ts libopus: Copied from the input: #1 opus | ffprobe: opus  | 0 errors | 
  ts mp2: Copied from the input: #1 mp2 | ffprobe: mp2  | 0 errors | 
  mkv flac: Copied from the input: #1 flac | ffprobe: flac  | 0 errors | 
  mkv libvorbis: Copied from the input: #1 vorbis | ffprobe: vorbis  | 0 errors | 
  mkv pcm_s16le: Copied from the input: #1 pcm_s16le | ffprobe: pcm_s16le  | 0 errors | 

A damaged audio timestamp in an MPEG-TS (the PES of 15 AAC packets whose
timestamp went back to 0, or jumped 26 hours ahead) does not end the
transcode: the muxer would refuse the packets that go back, and the
packets after a jump would all seem to. The damaged packets are moved to
follow those before them, counted in a warning, and the stream is back on
its own times after them: the output's audio has the packets and times of
an undamaged input's transcode. Nothing of it counts as a decoding error of
the video.

  $ new_case damaged_audio_timestamp
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v libx264 -bf 2 -c:a aac in.ts
  $ damage() {
  >   python3 - "$@" <<'SCRIPT'
  > import sys
  > # Sets the PTS field of the fourth audio PES packet to the given bytes.
  > source, target, field = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
  > data, seen = bytearray(open(source, 'rb').read()), 0
  > for offset in range(0, len(data), 188):
  >     packet = data[offset:offset + 188]
  >     if packet[1] & 0x40 == 0:
  >         continue
  >     start = 4 + (1 + packet[4] if packet[3] & 0x20 else 0)
  >     if packet[start:start + 4] == b'\x00\x00\x01\xc0':
  >         if seen == 3:
  >             data[offset + start + 9:offset + start + 14] = field
  >             break
  >         seen += 1
  > open(target, 'wb').write(data)
  > SCRIPT
  > }
  $ damage in.ts back.ts 2100010001
  $ damage in.ts ahead.ts 2fffffffff
  $ audio() { ffprobe -v error -select_streams a -show_entries packet=pts -of csv=p=0 "$1" | cut -d, -f1 | grep .; }
  $ zeltra-media-host transcode in.ts good.mp4 --codec h264 --threads 1 > /dev/null
  $ audio good.mp4 | wc -l
  95
  $ ffmpeg -nostdin -v error -i good.mp4 -map 0:a -c copy -f md5 - > good.md5
  $ for damaged in back ahead; do
  >   audio $damaged.ts | awk -v name=$damaged -F, 'NR > 1 && ($1 < last || $1 > last + 90000) { jumps++ } { last = $1 } END { print name ": " jumps " jumps in the input" }'
  >   zeltra-media-host transcode $damaged.ts $damaged.mp4 --codec h264 --threads 1 > report 2>../stderr; echo "exit $?"
  >   grep -E 'Decoding errors|Warning: audio|Copied' report
  >   cat ../stderr
  >   diff <(audio good.mp4) <(audio $damaged.mp4) && echo "the times of good.mp4"
  >   ffmpeg -nostdin -v error -i $damaged.mp4 -map 0:a -c copy -f md5 - | cmp - good.md5 && echo "the packets of good.mp4"
  > done
  back: 2 jumps in the input
  exit 0
    Copied from the input: #1 aac
    Warning: audio stream #1 aac: 15 packets whose timestamps went back or jumped ahead (damage, or a discontinuity) moved to follow the packets before
  the times of good.mp4
  the packets of good.mp4
  ahead: 2 jumps in the input
  exit 0
    Copied from the input: #1 aac
    Warning: audio stream #1 aac: 15 packets whose timestamps went back or jumped ahead (damage, or a discontinuity) moved to follow the packets before
  the times of good.mp4
  the packets of good.mp4

An input at a frame rate that MPEG-1 and MPEG-2 do not have (2997/125) is
encoded at the nearest rate they take, 24000/1001, every frame kept, and
the report says so; an encoder without a list of rates keeps the input's.

  $ new_case frame_rate_not_taken
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=2997/125 -t 2 -c:v libx264 in.mkv
  $ for codec in mpeg1video mpeg2video h264; do
  >   zeltra-media-host transcode in.mkv out-$codec.mkv --codec $codec --threads 1 2>../stderr | grep 'Warning: the input'
  >   ffprobe -v error -count_frames -show_entries stream=r_frame_rate,nb_read_frames -of csv=p=0 out-$codec.mkv | cut -d, -f1,2 | grep .
  > done
    Warning: the input's frame rate 2997/125 is not one that mpeg1video takes: encoded at the nearest, 24000/1001, every frame kept
  24000/1001,48
    Warning: the input's frame rate 2997/125 is not one that mpeg2video takes: encoded at the nearest, 24000/1001, every frame kept
  24000/1001,48
  2997/125,48
  $ cat ../stderr

A multi-pass transcode copies each audio packet once: none of those read
during the first pass, only those of the last, the same packets as the
input's in the same order.

  $ new_case multipass_audio_once
  $ ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v libx264 -bf 2 -c:a aac in.mkv
  $ for codec in mpeg2video h264; do
  >   zeltra-media-host transcode in.mkv out-$codec.mkv --codec $codec --threads 1 --multipass 2>../stderr | grep -E 'Pass|Copied|Warning: audio'
  >   ffmpeg -nostdin -v error -i out-$codec.mkv -map 0:a -c copy -f md5 - > out-$codec.md5
  > done
    Pass 1: 50 frames, 50 packets, wrote [0-9]+ bytes of statistics, 6\.000 ms (re)
    Pass 2: 50 frames, 50 packets, read the [0-9]+ bytes of statistics of pass 1, 6\.000 ms (re)
    Copied from the input: #1 aac
    Pass 1: 50 frames, 50 packets, wrote [0-9]+ bytes of statistics, 6\.000 ms (re)
    Pass 2: 50 frames, 50 packets, read the [0-9]+ bytes of statistics of pass 1, 6\.000 ms (re)
    Copied from the input: #1 aac
  $ cat ../stderr
  $ ffmpeg -nostdin -v error -i in.mkv -map 0:a -c copy -f md5 - > in.md5
  $ cmp in.md5 out-mpeg2video.md5 && cmp in.md5 out-h264.md5
