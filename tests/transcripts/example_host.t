The example host (examples/example_host.cpp), end to end: the one request it
plays, its help, its version and a bad argument. Requests for other
candidates are zeltra-policy explain's (policy_tool_explain.t).

  $ . "$TESTDIR/lib.sh"

One request:

  $ new_case one_request
  $ zeltra_example_host 2>../stderr
  One request, from start to end
  
  1. CreateDecoderPolicy: the default order for h264 is
       decoder.ffmpeg, decoder.im_hw.h264, decoder.im_sw.h264, decoder.cuda.h264
  2. SetImplementationDisabled(h264, decoder.cuda.h264, true)
  3. The host's candidates:
       decoder.cuda.h264, decoder.ffmpeg, decoder.im_sw.h264
  4. SortImplementationList:
       decoder.ffmpeg, decoder.im_sw.h264, decoder.cuda.h264
  5. FilterDisabledImplementations:
       decoder.ffmpeg, decoder.im_sw.h264
  6. Serialize to a settings file, which holds:
      Order (empty)
      Disabled
        h264 = [decoder.cuda.h264]
  7. Deserialize into a fresh decoder policy: decoder.cuda.h264 is disabled
  
  Trial order: decoder.ffmpeg, decoder.im_sw.h264
    dropped decoder.cuda.h264: disabled
  $ cat ../stderr

Help:

  $ new_case help
  $ zeltra_example_host --help 2>../stderr
  usage: zeltra_example_host             play one request from start to end
         zeltra_example_host --version   print the library's version
  
  To see in which order your own candidates will be tried, run
    zeltra-policy explain decoder|encoder CODEC CANDIDATE... [--settings FILE]
  $ cat ../stderr

Bad arguments:

  $ new_case bad_arguments
  $ zeltra_example_host decoder h264 2>../stderr
  [2]
  $ cat ../stderr
  zeltra_example_host: unknown argument 'decoder'
  
  usage: zeltra_example_host             play one request from start to end
         zeltra_example_host --version   print the library's version
  
  To see in which order your own candidates will be tried, run
    zeltra-policy explain decoder|encoder CODEC CANDIDATE... [--settings FILE]

Version:

  $ new_case version
  $ zeltra_example_host --version 2>../stderr
  zeltra_example_host .* (re)
  $ cat ../stderr
