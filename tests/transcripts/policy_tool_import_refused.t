JSON documents that zeltra-policy import refuses, one case each: malformed
(with line and column) or of the wrong shape (with a JSON pointer to the
place), invalid UTF-8, and settings past their limits. Each exits 1 with one
line, and the settings file stays as it was (compared with s.before).

  $ . "$TESTDIR/lib.sh"

A document within its own limit that describes settings past theirs.

  $ new_case import_settings_over_the_limit
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" settings_over_the_limit_json in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order/h264/1': the settings take more than 1 MiB, the most that a settings file may hold
  $ cmp s s.before

Import empty lists over the limit:

  $ new_case import_empty_lists_over_the_limit
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" empty_disabled_lists_json in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/disabled/k0087381': the settings take more than 1 MiB, the most that a settings file may hold
  $ cmp s s.before

Import empty document:

  $ new_case import_empty_document
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ : > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json:1:1: malformed JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal
  $ cmp s s.before

Import syntax error line 3:

  $ new_case import_syntax_error_line_3
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ cat > in.json <<'EOF'
  > {
  >   "order": {
  >     "h264": ["decoder.ffmpeg" "decoder.cuda.h264"]
  >   }
  > }
  > EOF
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json:3:49: malformed JSON: syntax error while parsing array - unexpected string literal; expected ']'
  $ cmp s s.before

Import trailing text:

  $ new_case import_trailing_text
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ cat > in.json <<'EOF'
  > {"order": {}}
  > x
  > EOF
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json:2:1: malformed JSON: syntax error while parsing value - invalid literal; last read: '"order": {}}<U+000A>x'; expected end of input
  $ cmp s s.before

Import document is a list:

  $ new_case import_document_is_a_list
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '["decoder.ffmpeg"]' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '' (the whole document): expected an object with the keys "order" and "disabled", found an array
  $ cmp s s.before

Import unknown key:

  $ new_case import_unknown_key
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": {}, "colour": "blue"}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/colour': unknown key; the keys are "order" and "disabled"
  $ cmp s s.before

Import key given twice:

  $ new_case import_key_given_twice
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"disabled": {}, "disabled": {}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/disabled': the key is given twice
  $ cmp s s.before

Import group is a list:

  $ new_case import_group_is_a_list
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": ["h264"]}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order': expected an object from codec ids to lists of names, found an array
  $ cmp s s.before

Import names are a string:

  $ new_case import_names_are_a_string
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"disabled": {"h264": "decoder.cuda.h264"}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/disabled/h264': expected a list of implementation names, found a string
  $ cmp s s.before

Import name is a number:

  $ new_case import_name_is_a_number
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": {"h264": ["decoder.ffmpeg", 7]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order/h264/1': expected an implementation name (a string), found a number
  $ cmp s s.before

Import name is a list:

  $ new_case import_name_is_a_list
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": {"h264": [["decoder.ffmpeg"]]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order/h264/0': expected an implementation name (a string), found an array
  $ cmp s s.before

Import codec id given twice:

  $ new_case import_codec_id_given_twice
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": {"h264": [], "h264": ["x"]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order/h264': the codec id is given twice
  $ cmp s s.before

Import pointer escapes:

  $ new_case import_pointer_escapes
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '%s' '{"order": {"a/b~c": [null]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json: at '/order/a~1b~0c/0': expected an implementation name (a string), found null
  $ cmp s s.before

Import invalid utf8:

  $ new_case import_invalid_utf8
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ printf '{"order": {"h264": ["\377"]}}' > in.json
  $ zeltra-policy import s in.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: in.json:1:22: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '"\xff' (esc)
  $ cmp s s.before

Names are free strings, but JSON carries UTF-8 only. A file that holds
a name of other bytes (written by an earlier version) is shown, and export
refuses it:

  $ new_case export_invalid_utf8
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" not_utf8_name s
  $ zeltra-policy show s
  Custom orders: none
  Disabled:
    h264: \xff (esc)
  $ zeltra-policy export s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: holds a codec id or name that is not valid UTF-8, which JSON cannot carry

The edits refuse, with export's words, what export could not write, and
leave the file as it was; enable takes such a name away again, so that
export works once more:

  $ new_case edit_invalid_utf8
  $ zeltra-policy disable s h264 decoder.ffmpeg
  $ cp s s.before
  $ bad=$(printf 'x\377')
  $ while read -r command codec name; do
  >   zeltra-policy $command s "${codec/BAD/$bad}" "${name/BAD/$bad}" 2>../stderr
  >   echo "$command $codec $name: [$?] $(cat ../stderr)"
  > done <<'EOF'
  > disable h264 BAD
  > disable BAD decoder.ffmpeg
  > order h264 BAD
  > order BAD decoder.ffmpeg
  > EOF
  disable h264 BAD: [1] zeltra-policy: s: would hold a codec id or name that is not valid UTF-8, which JSON cannot carry
  disable BAD decoder.ffmpeg: [1] zeltra-policy: s: would hold a codec id or name that is not valid UTF-8, which JSON cannot carry
  order h264 BAD: [1] zeltra-policy: s: would hold a codec id or name that is not valid UTF-8, which JSON cannot carry
  order BAD decoder.ffmpeg: [1] zeltra-policy: s: would hold a codec id or name that is not valid UTF-8, which JSON cannot carry
  $ cmp s s.before
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" not_utf8_name s
  $ zeltra-policy enable s h264 "$(printf '\377')"
  zeltra-policy: warning: \xff is not a known implementation name (esc)
  $ zeltra-policy export s
  {
    "order": {},
    "disabled": {}
  }
