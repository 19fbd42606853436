zeltra-policy reading and editing a settings file: show, disable, enable,
order and its reset, names that need quoting, and the list of names.

  $ . "$TESTDIR/lib.sh"

A missing settings file is an error for show, and is not created.

  $ new_case show_missing_file
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: no such settings file
  $ test ! -e s

Export missing file:

  $ new_case export_missing_file
  $ zeltra-policy export s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: no such settings file

Disable creates file:

  $ new_case disable_creates_file
  $ zeltra-policy disable s h264 decoder.cuda.h264 decoder.ffmpeg
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy disable s vc1 decoder.cuda.vc1
  $ zeltra-policy show s 2>../stderr
  Custom orders: none
  Disabled:
    h264: decoder.cuda.h264, decoder.ffmpeg
    vc1: decoder.cuda.vc1
  $ cat ../stderr

Enable:

  $ new_case enable
  $ zeltra-policy disable s h264 decoder.cuda.h264 decoder.ffmpeg
  $ zeltra-policy disable s vc1 decoder.cuda.vc1
  $ zeltra-policy enable s h264 decoder.cuda.h264 decoder.im_hw.h264
  $ zeltra-policy enable s vc1 decoder.cuda.vc1
  $ zeltra-policy enable s wmv3 decoder.cuda.wmv3
  $ zeltra-policy show s 2>../stderr
  Custom orders: none
  Disabled:
    h264: decoder.ffmpeg
  $ cat ../stderr

Order:

  $ new_case order
  $ zeltra-policy order s h264 decoder.cuda.h264 decoder.ffmpeg decoder.cuda.h264
  $ zeltra-policy order s vc1 decoder.ffmpeg
  $ zeltra-policy order s vc1 decoder.cuda.vc1 decoder.ffmpeg
  $ zeltra-policy show s 2>../stderr
  Custom orders:
    h264: decoder.cuda.h264, decoder.ffmpeg, decoder.cuda.h264
    vc1: decoder.cuda.vc1, decoder.ffmpeg
  Disabled: none
  $ cat ../stderr

Order reset:

  $ new_case order_reset
  $ zeltra-policy order s h264 decoder.ffmpeg
  $ zeltra-policy order s vc1 decoder.cuda.vc1
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 --reset
  $ zeltra-policy order s mpeg2video --reset
  $ zeltra-policy show s --json 2>../stderr
  {
    "order": {
      "vc1": [
        "decoder.cuda.vc1"
      ]
    },
    "disabled": {
      "h264": [
        "decoder.cuda.h264"
      ]
    }
  }
  $ cat ../stderr

Unknown codec ids and names are warned of, and kept.

  $ new_case unknown_names_warn
  $ zeltra-policy disable s h246 decoder.ffmpeg decoder.nonesuch 2>../stderr
  $ cat ../stderr
  zeltra-policy: warning: h246 is not a known codec id
  zeltra-policy: warning: decoder.nonesuch is not a known implementation name

An empty custom order, an empty name and names that need quoting.

  $ new_case show_unusual_names
  $ cp "$TESTDIR/../data/policy_tool/unusual_names.json" in.json
  $ zeltra-policy import s in.json
  zeltra-policy: warning: "" is not a known implementation name
  zeltra-policy: warning: "two words" is not a known implementation name
  zeltra-policy: warning: "odd, codec" is not a known codec id
  zeltra-policy: warning: "a\"quote" is not a known implementation name
  zeltra-policy: warning: d\xc3\xa9codeur is not a known implementation name (esc)
  $ zeltra-policy show s 2>../stderr
  Custom orders:
    h264: (empty, which hides the default order)
    mpeg2video: "", "two words", decoder.ffmpeg
  Disabled:
    "odd, codec": "a\\"quote", d\xc3\xa9codeur (esc)
  $ cat ../stderr

Names:

  $ new_case names
  $ zeltra-policy names 2>../stderr
  codec ids:
    h264
    mpeg1video
    mpeg2video
    vc1
    wmv3
  decoders:
    decoder.ffmpeg
    decoder.im_hw.h264
    decoder.im_sw.h264
    decoder.cuda.h264
    decoder.im_hw.mpeg2
    decoder.im_sw.mpeg2
    decoder.cuda.mpeg2
    decoder.cuda.vc1
    decoder.cuda.wmv3
  encoders:
    encoder.ffmpeg
    encoder.im_hw.h264
    encoder.im_sw.h264
    encoder.cuda.h264
    encoder.nvenc.h264
    encoder.im_hw.mpeg2
    encoder.im_sw.mpeg2
  $ cat ../stderr

Names json:

  $ new_case names_json
  $ zeltra-policy names --json 2>../stderr
  {
    "codec_ids": [
      "h264",
      "mpeg1video",
      "mpeg2video",
      "vc1",
      "wmv3"
    ],
    "decoders": [
      "decoder.ffmpeg",
      "decoder.im_hw.h264",
      "decoder.im_sw.h264",
      "decoder.cuda.h264",
      "decoder.im_hw.mpeg2",
      "decoder.im_sw.mpeg2",
      "decoder.cuda.mpeg2",
      "decoder.cuda.vc1",
      "decoder.cuda.wmv3"
    ],
    "encoders": [
      "encoder.ffmpeg",
      "encoder.im_hw.h264",
      "encoder.im_sw.h264",
      "encoder.cuda.h264",
      "encoder.nvenc.h264",
      "encoder.im_hw.mpeg2",
      "encoder.im_sw.mpeg2"
    ]
  }
  $ cat ../stderr
