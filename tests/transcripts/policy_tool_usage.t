zeltra-policy's help, version and wrong arguments: exit status 2 and the
usage, with nothing created.

  $ . "$TESTDIR/lib.sh"

Help:

  $ new_case help
  $ zeltra-policy --help 2>../stderr
  zeltra-policy shows and changes the settings files of Zeltra policies, and explains
  in which order a host will try its implementations of a codec.
  Usage: zeltra-policy [OPTIONS] COMMAND
  
  Options:
    -h,--help                   Print this help message and exit
    --version                   Display program version information and exit
  
  Commands:
    show FILE [--json]
                        Print the custom orders and disabled names of FILE
    disable FILE CODEC NAME... [--wait SECONDS]
                        Disable the NAMEs for CODEC in FILE
    enable FILE CODEC NAME... [--wait SECONDS]
                        Enable the NAMEs for CODEC in FILE again
    order FILE CODEC (NAME... | --reset) [--wait SECONDS]
                        Make the NAMEs the trial order of CODEC in FILE, or --reset it
    export FILE
                        Print the settings of FILE as JSON
    import FILE [JSON_FILE|-] [--wait SECONDS]
                        Replace the settings of FILE with those of a JSON document
    explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
                        Print the trial order of the CANDIDATEs and the fate of each
    names [--json]
                        List the known codec ids and implementation names
  
  A settings file holds, per codec id, a custom trial order and the disabled
  implementation names, as a policy saves them. Codec ids and names are free
  strings; one that is not known is accepted with a warning. An edit creates a
  missing FILE; it holds an exclusive lock on FILE.lock while it reads, changes
  and replaces FILE, which it does atomically, so editors never lose each other's
  changes. show, export and explain --settings fail on a missing FILE.
  
  The JSON form, printed by show --json and export and read by import:
    {"order": {CODEC: [NAME, ...]}, "disabled": {CODEC: [NAME, ...]}}
  Both keys are optional on import; an empty "order" list is a custom order that
  hides the default one, an empty "disabled" list is no entry. JSON carries UTF-8
  only: disable and order refuse a codec id or name that is not valid UTF-8, as
  export would. import waits up to --wait for the writer of a FIFO, then as long
  again for the lock.
  
  Exit status:
    0  success
    1  failure: a file cannot be read, is not a settings file or not valid JSON,
       cannot be locked or cannot be saved; one line on standard error names the
       file and the fault, and FILE is left exactly as it was
    2  wrong arguments; the usage is printed on standard error
  
  Run 'zeltra-policy COMMAND --help' for the arguments of one command.
  $ cat ../stderr

Version:

  $ new_case version
  $ zeltra-policy --version 2>../stderr
  zeltra-policy 1.0.0
  $ cat ../stderr

Usage no command:

  $ new_case usage_no_command
  $ zeltra-policy 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: no command given
  Usage: zeltra-policy [OPTIONS] COMMAND
  Run 'zeltra-policy --help' for more information.
  $ test ! -e s

Usage unknown command:

  $ new_case usage_unknown_command
  $ zeltra-policy frob 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: unknown command 'frob'
  Usage: zeltra-policy [OPTIONS] COMMAND
  Run 'zeltra-policy --help' for more information.
  $ test ! -e s

Usage show without file:

  $ new_case usage_show_without_file
  $ zeltra-policy show 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: FILE is required
  Usage: zeltra-policy show FILE [--json]
  Run 'zeltra-policy show --help' for more information.
  $ test ! -e s

Usage disable without names:

  $ new_case usage_disable_without_names
  $ zeltra-policy disable s h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: NAME is required
  Usage: zeltra-policy disable FILE CODEC NAME... [--wait SECONDS]
  Run 'zeltra-policy disable --help' for more information.
  $ test ! -e s

Usage order without names:

  $ new_case usage_order_without_names
  $ zeltra-policy order s h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: give the NAMEs of the order, or --reset
  Usage: zeltra-policy order FILE CODEC (NAME... | --reset) [--wait SECONDS]
  Run 'zeltra-policy order --help' for more information.
  $ test ! -e s

Usage order names and reset:

  $ new_case usage_order_names_and_reset
  $ zeltra-policy order s h264 decoder.ffmpeg --reset 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: give either NAMEs or --reset, not both
  Usage: zeltra-policy order FILE CODEC (NAME... | --reset) [--wait SECONDS]
  Run 'zeltra-policy order --help' for more information.
  $ test ! -e s

Usage negative wait:

  $ new_case usage_negative_wait
  $ zeltra-policy disable s h264 decoder.ffmpeg --wait -1 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: --wait: '-1' is not a number of seconds from 0 to 86400
  Usage: zeltra-policy disable FILE CODEC NAME... [--wait SECONDS]
  Run 'zeltra-policy disable --help' for more information.
  $ test ! -e s

Seconds are decimal, with an optional fraction; anything else names the
option and its range, and a valid one leaves the edit to go on:

  $ new_case usage_wait_numbers
  $ for seconds in 0x10 1e3 inf nan +5 '' 1. .5 86400.5 99999999999999999999999999 010 2.50; do
  >   zeltra-policy disable s h264 decoder.ffmpeg --wait "$seconds" 2>../stderr
  >   echo "[$?]$(head -n 1 ../stderr | sed 's/^/ /')"
  > done
  [2] zeltra-policy: --wait: '0x10' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '1e3' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: 'inf' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: 'nan' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '+5' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '1.' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '.5' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '86400.5' is not a number of seconds from 0 to 86400
  [2] zeltra-policy: --wait: '999999999999999999999999...' is not a number of seconds from 0 to 86400
  [0]
  [0]

--help and --version fail when standard output cannot be written:

  $ new_case usage_full_output
  $ for option in --help --version; do
  >   zeltra-policy $option >/dev/full 2>../stderr
  >   echo "$option: [$?] $(cat ../stderr)"
  > done
  --help: [1] zeltra-policy: standard output: cannot write
  --version: [1] zeltra-policy: standard output: cannot write

A control character in a file name is escaped in the message:

  $ new_case usage_control_characters_in_path
  $ zeltra-policy show $'no\nsuch\x1b[2J' 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: no\nsuch\u001b[2J: no such settings file

Usage names with argument:

  $ new_case usage_names_with_argument
  $ zeltra-policy names h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: The following argument was not expected: h264
  Usage: zeltra-policy names [--json]
  Run 'zeltra-policy names --help' for more information.
  $ test ! -e s

Explain help:

  $ new_case explain_help
  $ zeltra-policy explain --help 2>../stderr
  Print the trial order of the CANDIDATEs and the fate of each
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  
  Positionals:
    KIND REQUIRED               decoder or encoder: the policy that the kind's factory makes
    CODEC REQUIRED              The codec id, such as h264
    CANDIDATE ...               The host's implementation names, in its order
  
  Options:
    -h,--help                   Print this help message and exit
    --settings FILE             Merge the settings in FILE first
    --disable NAME ...          Disable NAME for CODEC as well (repeatable)
    --exclusive NAME            Use NAME exclusively for CODEC when it is among the candidates
    --multipass                 The encoder settings ask for multi-pass encoding (encoders only)
    --json                      Print the explanation as JSON
  
  Exit status: 0 success, 1 failure (one line on standard error names the file and
  the fault), 2 wrong arguments.
  $ cat ../stderr

Explain usage multipass decoder:

  $ new_case explain_usage_multipass_decoder
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --multipass 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: --multipass applies to encoder policies only
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.

Explain usage settings without value:

  $ new_case explain_usage_settings_without_value
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --settings 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: --settings: 1 required FILE missing
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.

Explain usage exclusive without value:

  $ new_case explain_usage_exclusive_without_value
  $ zeltra-policy explain decoder h264 --exclusive 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: --exclusive: 1 required NAME missing
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.

Explain usage unknown option:

  $ new_case explain_usage_unknown_option
  $ zeltra-policy explain decoder h264 decoder.ffmpeg --frobnicate 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: The following argument was not expected: --frobnicate
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.

Explain usage unknown kind:

  $ new_case explain_usage_unknown_kind
  $ zeltra-policy explain demuxer h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: KIND: demuxer not in {decoder,encoder}
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.

Explain usage without codec:

  $ new_case explain_usage_without_codec
  $ zeltra-policy explain decoder 2>../stderr
  [2]
  $ cat ../stderr
  zeltra-policy: CODEC is required
  Usage: zeltra-policy explain decoder|encoder CODEC [CANDIDATE...] [--settings FILE] [--disable NAME]... [--exclusive NAME] [--multipass] [--json]
  Run 'zeltra-policy explain --help' for more information.
