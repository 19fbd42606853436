zeltra-policy explain: the trial order of a host's candidates and why each
was kept or dropped, with the policy's options and a settings file.

  $ . "$TESTDIR/lib.sh"

Explain settings fifo:

  $ new_case explain_settings_fifo
  $ mkfifo s
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --settings s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a FIFO, not a settings file
  $ test ! -e elsewhere

Explain decoder:

  $ new_case explain_decoder
  $ zeltra-policy explain decoder h264 decoder.cuda.h264 decoder.ffmpeg decoder.im_sw.h264 --disable decoder.cuda.h264 2>../stderr
  Policy order for h264: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Candidates: decoder.cuda.h264, decoder.ffmpeg, decoder.im_sw.h264
  Trial order: decoder.ffmpeg, decoder.im_sw.h264
    decoder.cuda.h264: disabled
    decoder.ffmpeg: kept, tried 1st
    decoder.im_sw.h264: kept, tried 2nd
  $ cat ../stderr

Explain encoder multipass:

  $ new_case explain_encoder_multipass
  $ zeltra-policy explain encoder h264 x encoder.nvenc.h264 encoder.im_sw.h264 encoder.im_hw.h264 --multipass 2>../stderr
  Policy order for h264: encoder.im_hw.h264, encoder.nvenc.h264, encoder.cuda.h264, encoder.ffmpeg, encoder.im_sw.h264
  Candidates: x, encoder.nvenc.h264, encoder.im_sw.h264, encoder.im_hw.h264
  Trial order: encoder.im_sw.h264, x
    x: kept, tried 2nd
    encoder.nvenc.h264: cannot serve a multi-pass request
    encoder.im_sw.h264: kept, tried 1st
    encoder.im_hw.h264: cannot serve a multi-pass request
  $ cat ../stderr
  zeltra-policy: warning: x is not a known implementation name

Explain fallback encoder:

  $ new_case explain_fallback_encoder
  $ zeltra-policy explain encoder h264 encoder.cuda.h264 --multipass 2>../stderr
  Policy order for h264: encoder.im_hw.h264, encoder.nvenc.h264, encoder.cuda.h264, encoder.ffmpeg, encoder.im_sw.h264
  Candidates: encoder.cuda.h264
  Trial order: encoder.ffmpeg
    encoder.cuda.h264: cannot serve a multi-pass request
    encoder.ffmpeg: added as the fallback encoder, tried 1st
  $ cat ../stderr

Explain exclusive:

  $ new_case explain_exclusive
  $ zeltra-policy explain decoder h264 decoder.cuda.h264 decoder.ffmpeg decoder.im_sw.h264 --exclusive decoder.im_sw.h264 2>../stderr
  Policy order for h264: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Candidates: decoder.cuda.h264, decoder.ffmpeg, decoder.im_sw.h264
  Trial order: decoder.im_sw.h264
    decoder.cuda.h264: displaced by the exclusive implementation
    decoder.ffmpeg: displaced by the exclusive implementation
    decoder.im_sw.h264: kept, tried 1st
  $ cat ../stderr

An exclusive name that is disabled as well has no effect.

  $ new_case explain_exclusive_disabled
  $ zeltra-policy explain decoder h264 decoder.cuda.h264 decoder.ffmpeg --exclusive decoder.ffmpeg --disable decoder.ffmpeg --disable decoder.im_hw.h264 2>../stderr
  Policy order for h264: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Candidates: decoder.cuda.h264, decoder.ffmpeg
  Trial order: decoder.cuda.h264
    decoder.cuda.h264: kept, tried 1st
    decoder.ffmpeg: disabled
  $ cat ../stderr

Explain no candidates:

  $ new_case explain_no_candidates
  $ zeltra-policy explain decoder h264 2>../stderr
  Policy order for h264: decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  Candidates: (none)
  Trial order: (none)
  $ cat ../stderr

Explain no candidates multipass:

  $ new_case explain_no_candidates_multipass
  $ zeltra-policy explain encoder h264 --multipass 2>../stderr
  Policy order for h264: encoder.im_hw.h264, encoder.nvenc.h264, encoder.cuda.h264, encoder.ffmpeg, encoder.im_sw.h264
  Candidates: (none)
  Trial order: encoder.ffmpeg
    encoder.ffmpeg: added as the fallback encoder, tried 1st
  $ cat ../stderr

Explain with settings:

  $ new_case explain_with_settings
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ zeltra-policy explain decoder h264 decoder.cuda.h264 decoder.ffmpeg decoder.im_sw.h264 --settings s 2>../stderr
  Policy order for h264: decoder.im_sw.h264, decoder.ffmpeg
  Candidates: decoder.cuda.h264, decoder.ffmpeg, decoder.im_sw.h264
  Trial order: decoder.im_sw.h264, decoder.ffmpeg
    decoder.cuda.h264: disabled
    decoder.ffmpeg: kept, tried 2nd
    decoder.im_sw.h264: kept, tried 1st
  $ cat ../stderr

Explain json:

  $ new_case explain_json
  $ zeltra-policy disable s h264 encoder.im_hw.h264
  $ zeltra-policy explain encoder h264 encoder.im_hw.h264 encoder.nvenc.h264 encoder.im_sw.h264 --settings s --multipass --json 2>../stderr
  {
    "kind": "encoder",
    "codec": "h264",
    "multipass": true,
    "policy_order": [
      "encoder.im_hw.h264",
      "encoder.nvenc.h264",
      "encoder.cuda.h264",
      "encoder.ffmpeg",
      "encoder.im_sw.h264"
    ],
    "candidates": [
      "encoder.im_hw.h264",
      "encoder.nvenc.h264",
      "encoder.im_sw.h264"
    ],
    "trial_order": [
      "encoder.im_sw.h264"
    ],
    "accounts": [
      {
        "name": "encoder.im_hw.h264",
        "fate": "disabled",
        "phrase": "disabled",
        "stage": "filter_disabled",
        "position": null
      },
      {
        "name": "encoder.nvenc.h264",
        "fate": "cannot_serve_multipass",
        "phrase": "cannot serve a multi-pass request",
        "stage": "filter_encoder_settings",
        "position": null
      },
      {
        "name": "encoder.im_sw.h264",
        "fate": "kept",
        "phrase": "kept",
        "stage": "sort",
        "position": 0
      }
    ]
  }
  $ cat ../stderr

Explain missing settings:

  $ new_case explain_missing_settings
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --settings s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: no such settings file

Explain garbage settings:

  $ new_case explain_garbage_settings
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" garbage s
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --settings s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: not a property stream: the magic bytes 'ZPT' are missing, at byte 0
