zeltra-policy export and import: a settings file and its JSON document make
the same bytes again, from a file or from standard input, and an import
replaces what was there.

  $ . "$TESTDIR/lib.sh"

Export:

  $ new_case export
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy export s 2>../stderr
  {
    "order": {
      "h264": [
        "decoder.im_sw.h264",
        "decoder.ffmpeg"
      ]
    },
    "disabled": {
      "h264": [
        "decoder.cuda.h264"
      ]
    }
  }
  $ cat ../stderr

Export, then import into a new file: the same bytes.

  $ new_case export_import_round_trip
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy disable s vc1 decoder.cuda.vc1 decoder.ffmpeg
  $ zeltra-policy export s > s.json
  $ zeltra-policy import copy s.json
  $ zeltra-policy show copy 2>../stderr
  Custom orders:
    h264: decoder.im_sw.h264, decoder.ffmpeg
  Disabled:
    h264: decoder.cuda.h264
    vc1: decoder.cuda.vc1, decoder.ffmpeg
  $ cat ../stderr
  $ cmp s copy

The same from standard input.

  $ new_case import_from_stdin_round_trip
  $ zeltra-policy import s "$TESTDIR/../data/policy_tool/unusual_names.json"
  zeltra-policy: warning: "" is not a known implementation name
  zeltra-policy: warning: "two words" is not a known implementation name
  zeltra-policy: warning: "odd, codec" is not a known codec id
  zeltra-policy: warning: "a\"quote" is not a known implementation name
  zeltra-policy: warning: d\xc3\xa9codeur is not a known implementation name (esc)
  $ zeltra-policy export s > s.json
  $ zeltra-policy import copy - < s.json 2>../stderr
  $ cat ../stderr
  zeltra-policy: warning: "" is not a known implementation name
  zeltra-policy: warning: "two words" is not a known implementation name
  zeltra-policy: warning: "odd, codec" is not a known codec id
  zeltra-policy: warning: "a\"quote" is not a known implementation name
  zeltra-policy: warning: d\xc3\xa9codeur is not a known implementation name (esc)
  $ cmp s copy

Import replaces settings:

  $ new_case import_replaces_settings
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy disable s vc1 decoder.cuda.vc1
  $ cp "$TESTDIR/../data/policy_tool/order_only.json" in.json
  $ zeltra-policy import s in.json
  $ zeltra-policy show s 2>../stderr
  Custom orders:
    vc1: decoder.cuda.vc1, decoder.ffmpeg
  Disabled: none
  $ cat ../stderr

Eight unknown names: five warnings and a count of the rest.

  $ new_case import_many_unknown_names
  $ printf '{"disabled": {"h246": ["a", "b", "c", "d", "e", "f", "decoder.ffmpeg"]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  $ cat ../stderr
  zeltra-policy: warning: h246 is not a known codec id
  zeltra-policy: warning: a is not a known implementation name
  zeltra-policy: warning: b is not a known implementation name
  zeltra-policy: warning: c is not a known implementation name
  zeltra-policy: warning: d is not a known implementation name
  zeltra-policy: warning: ... and 2 more codec ids or names are not known
  $ zeltra-policy show s | grep -q 'h246: a, b, c, d, decoder.ffmpeg, e, f'
