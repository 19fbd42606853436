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

An empty list of disabled names is no entry, as in a settings file: it
takes the codec's disabled names away, and the file is byte for byte the
one that never had them, and an unknown codec id with no names is not
warned of, since nothing of it is kept. An empty order is a custom order
that stays.

  $ new_case import_empty_lists
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy disable s vc1 decoder.cuda.vc1
  $ zeltra-policy disable expected vc1 decoder.cuda.vc1
  $ printf '{"disabled": {"h264": [], "vc1": ["decoder.cuda.vc1"]}}' > in.json
  $ zeltra-policy import s in.json
  $ cmp s expected
  $ printf '{"order": {"mpeg2video": [], "h246": []}, "disabled": {"h264": [], "h247": []}}' > in.json
  $ zeltra-policy import s in.json
  zeltra-policy: warning: h246 is not a known codec id
  $ zeltra-policy export s
  {
    "order": {
      "h246": [],
      "mpeg2video": []
    },
    "disabled": {}
  }

An object where a list of names belongs is refused with the path of the
value, and the file stays as it was:

  $ new_case import_object_for_a_list
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ cp s s.before
  $ for document in '{"disabled": {"h264": {}}}' '{"order": {"h264": {"0": "decoder.ffmpeg"}}}' \
  >                 '{"disabled": {"vc1": [], "h264": {"a": []}}}'; do
  >   printf '%s' "$document" > in.json
  >   zeltra-policy import s in.json 2>&1
  >   echo "[$?]"
  > done
  zeltra-policy: in.json: at '/disabled/h264': expected a list of implementation names, found an object
  [1]
  zeltra-policy: in.json: at '/order/h264': expected a list of implementation names, found an object
  [1]
  zeltra-policy: in.json: at '/disabled/h264': expected a list of implementation names, found an object
  [1]
  $ cmp s s.before

A FIFO as the JSON file: its writer may come later, within --wait (10
seconds unless given); one that does not come is named, and no document is
read, nor is the file changed.

  $ new_case import_from_fifo
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ cp s s.before
  $ mkfifo in.fifo
  $ zeltra-policy import s in.fifo --wait 0.2 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.fifo: no writer opened the FIFO within 0.2 seconds
  $ cmp s s.before
  $ (sleep 1; printf '{"disabled": {"vc1": ["decoder.cuda.vc1"]}}' > in.fifo) &
  $ zeltra-policy import s in.fifo --wait 20
  $ wait
  $ zeltra-policy show s
  Custom orders: none
  Disabled:
    vc1: decoder.cuda.vc1
  $ (sleep 1; : > in.fifo) &
  $ zeltra-policy import s in.fifo 2>../stderr
  [1]
  $ wait
  $ cat ../stderr
  zeltra-policy: in.fifo:1:1: malformed JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal
