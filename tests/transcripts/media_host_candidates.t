What this machine's libavcodec offers, by the policy's name: the only
transcript that shows this machine's own list of codecs (the others run on
the fixed table of tests/media_host/fixed_table_main.cpp, or are
media_host_hardware.t). VC-1 and WMV3 cannot be encoded here, so their
mapping is shown this way. A change of Debian's libavcodec changes it.

  $ . "$TESTDIR/lib.sh"

Candidates decoder h264:

  $ new_case candidates_decoder_h264
  $ zeltra-media-host candidates decoder h264 2>../stderr
  h264 decoders on this machine, by the policy's name:
    decoder.ffmpeg: h264
    decoder.v4l2m2m.h264: h264_v4l2m2m
    decoder.qsv.h264: h264_qsv
    decoder.cuda.h264: h264_cuvid
  Default policy order: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Trial order: decoder.ffmpeg, decoder.cuda.h264, decoder.v4l2m2m.h264, decoder.qsv.h264
  Policy decoder names with no libavcodec codec: decoder.im_hw.h264, decoder.im_sw.h264
  $ cat ../stderr

Candidates decoder mpeg2video:

  $ new_case candidates_decoder_mpeg2video
  $ zeltra-media-host candidates decoder mpeg2video 2>../stderr
  mpeg2video decoders on this machine, by the policy's name:
    decoder.ffmpeg: mpeg2video, mpegvideo
    decoder.v4l2m2m.mpeg2video: mpeg2_v4l2m2m
    decoder.qsv.mpeg2video: mpeg2_qsv
    decoder.cuda.mpeg2: mpeg2_cuvid
  Default policy order: decoder.ffmpeg, decoder.im_hw.mpeg2, decoder.im_sw.mpeg2, decoder.cuda.mpeg2
  Trial order: decoder.ffmpeg, decoder.cuda.mpeg2, decoder.v4l2m2m.mpeg2video, decoder.qsv.mpeg2video
  Policy decoder names with no libavcodec codec: decoder.im_hw.mpeg2, decoder.im_sw.mpeg2
  $ cat ../stderr

Candidates decoder vc1:

  $ new_case candidates_decoder_vc1
  $ zeltra-media-host candidates decoder vc1 2>../stderr
  vc1 decoders on this machine, by the policy's name:
    decoder.ffmpeg: vc1
    decoder.qsv.vc1: vc1_qsv
    decoder.v4l2m2m.vc1: vc1_v4l2m2m
    decoder.cuda.vc1: vc1_cuvid
  Default policy order: decoder.ffmpeg, decoder.cuda.vc1
  Trial order: decoder.ffmpeg, decoder.cuda.vc1, decoder.qsv.vc1, decoder.v4l2m2m.vc1
  Policy decoder names with no libavcodec codec: (none)
  $ cat ../stderr

Candidates decoder wmv3:

  $ new_case candidates_decoder_wmv3
  $ zeltra-media-host candidates decoder wmv3 2>../stderr
  wmv3 decoders on this machine, by the policy's name:
    decoder.ffmpeg: wmv3
  Default policy order: decoder.ffmpeg, decoder.cuda.wmv3
  Trial order: decoder.ffmpeg
  Policy decoder names with no libavcodec codec: decoder.cuda.wmv3
  $ cat ../stderr

Candidates encoder h264:

  $ new_case candidates_encoder_h264
  $ zeltra-media-host candidates encoder h264 2>../stderr
  h264 encoders on this machine, by the policy's name:
    encoder.ffmpeg: libx264
    encoder.libx264.h264: libx264rgb
    encoder.nvenc.h264: h264_nvenc
    encoder.omx.h264: h264_omx
    encoder.qsv.h264: h264_qsv
    encoder.v4l2m2m.h264: h264_v4l2m2m
    encoder.vaapi.h264: h264_vaapi
  Default policy order: encoder.im_hw.h264, encoder.nvenc.h264, encoder.cuda.h264, encoder.ffmpeg, encoder.im_sw.h264
  Trial order: encoder.nvenc.h264, encoder.ffmpeg, encoder.libx264.h264, encoder.omx.h264, encoder.qsv.h264, encoder.v4l2m2m.h264, encoder.vaapi.h264
  Policy encoder names with no libavcodec codec: encoder.im_hw.h264, encoder.im_sw.h264, encoder.cuda.h264
  $ cat ../stderr

Candidates encoder vc1:

  $ new_case candidates_encoder_vc1
  $ zeltra-media-host candidates encoder vc1 2>../stderr
  vc1 encoders on this machine, by the policy's name:
    (none)
  Default policy order: (none)
  Trial order: (none)
  Policy encoder names with no libavcodec codec: (none)
  $ cat ../stderr

Candidates json:

  $ new_case candidates_json
  $ zeltra-media-host candidates decoder wmv3 --json 2>../stderr
  {
    "kind": "decoder",
    "codec_id": "wmv3",
    "candidates": [
      {
        "name": "decoder.ffmpeg",
        "codecs": [
          "wmv3"
        ]
      }
    ],
    "policy_order": [
      "decoder.ffmpeg",
      "decoder.cuda.wmv3"
    ],
    "trial_order": [
      "decoder.ffmpeg"
    ],
    "accounts": [
      {
        "name": "decoder.ffmpeg",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 0
      }
    ],
    "names_without_codec": [
      "decoder.cuda.wmv3"
    ]
  }
  $ cat ../stderr

Candidates of a decoder's name that is not its codec's id: the refusal names
the id to give.

  $ new_case candidates_codec_name_not_id
  $ for name in msmpeg4 flv; do zeltra-media-host candidates decoder "$name"; echo "[$?]"; done 2>&1
  zeltra-media-host: CODEC: libavcodec knows no video codec 'msmpeg4'; 'msmpeg4' names a libavcodec codec of the id 'msmpeg4v3': give the id
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  [2]
  zeltra-media-host: CODEC: libavcodec knows no video codec 'flv'; 'flv' names a libavcodec codec of the id 'flv1': give the id
  Run 'zeltra-media-host --help' or 'zeltra-media-host COMMAND --help' for more information.
  [2]

Every name this machine's media host gives its candidates is one that
zeltra-policy knows, so editing settings with them warns of none; a name
outside the rule still is warned of.

  $ new_case candidate_names_known_to_policy_tool
  $ for kind in decoder encoder; do
  >   for codec in h264 hevc vp9 av1 mpeg1video mpeg2video mpeg4 mjpeg vp8 vc1 wmv3; do
  >     zeltra-media-host candidates $kind $codec --json | jq -r '.candidates[].name'
  >   done
  > done | sort -u > names
  $ grep -x -e decoder.qsv.h264 -e encoder.libaom.av1 names
  decoder.qsv.h264
  encoder.libaom.av1
  $ zeltra-policy disable s h264 $(cat names) decoder.qsv 2>../stderr
  $ cat ../stderr
  zeltra-policy: warning: decoder.qsv is not a known implementation name
