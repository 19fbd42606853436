zeltra-policy through symbolic links: an edit follows the links of the
settings path, saves the file they lead to and locks beside it, and leaves
the links as they are; links that do not end are refused.

  $ . "$TESTDIR/lib.sh"

An edit through a link changes the file it leads to; the lock file is beside
that file, none beside the link.

  $ new_case edit_through_a_link
  $ mkdir real
  $ zeltra-policy disable real/h.settings h264 decoder.ffmpeg
  $ ln -s real/h.settings h.settings
  $ zeltra-policy disable h.settings h264 decoder.cuda.h264 2>../stderr
  $ cat ../stderr
  $ test -L h.settings && readlink h.settings
  real/h.settings
  $ ls . real
  .:
  h.settings
  real
  
  real:
  h.settings
  h.settings.lock
  $ zeltra-policy show real/h.settings
  Custom orders: none
  Disabled:
    h264: decoder.cuda.h264, decoder.ffmpeg

A chain of links, each relative to its own directory, and a dangling link,
whose target the edit creates:

  $ new_case chain_and_dangling_links
  $ mkdir -p a/b real
  $ ln -s ../../real/h.settings a/b/inner
  $ ln -s a/b/inner outer
  $ zeltra-policy order outer h264 decoder.ffmpeg 2>../stderr
  $ cat ../stderr
  $ zeltra-policy show real/h.settings
  Custom orders:
    h264: decoder.ffmpeg
  Disabled: none
  $ ln -s made.settings dangling
  $ zeltra-policy disable dangling h264 decoder.ffmpeg 2>../stderr
  $ cat ../stderr
  $ readlink dangling
  made.settings
  $ zeltra-policy show made.settings
  Custom orders: none
  Disabled:
    h264: decoder.ffmpeg

Editors of the link and of the file it leads to take one lock:

  $ new_case one_lock_for_link_and_file
  $ mkdir real
  $ ln -s real/h.settings h.settings
  $ . "$TESTDIR/../policy_tool/hold_lock.sh"
  $ hold_lock "$ZELTRA_POLICY_LOCK_HOLDER" real/h.settings
  $ zeltra-policy disable h.settings h264 decoder.ffmpeg --wait 0 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: real/h.settings.lock: another editor holds the lock of real/h.settings (tried once)
  $ kill -KILL "$holder_pid"; wait "$holder_pid" 2>/dev/null || true
  $ test ! -e real/h.settings && test ! -e h.settings.lock

Forty links in a row are followed, as many as the kernel follows in one
path; one more, or a loop, is refused, and nothing is created:

  $ new_case links_that_do_not_end
  $ ln -s end.settings link0
  $ for i in $(seq 1 39); do ln -s "link$((i - 1))" "link$i"; done
  $ zeltra-policy disable link39 h264 decoder.ffmpeg 2>../stderr
  $ cat ../stderr
  $ test -f end.settings && echo saved
  saved
  $ ln -s link39 link40
  $ zeltra-policy disable link40 h264 decoder.cuda.h264 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: link40: not saved: cannot save to 'link40': more than 40 symbolic links follow one another from it: Too many levels of symbolic links
  $ ln -s loop.b loop.a
  $ ln -s loop.a loop.b
  $ zeltra-policy disable loop.a h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: loop.a: not saved: cannot save to 'loop.a': more than 40 symbolic links follow one another from it: Too many levels of symbolic links
  $ ls | grep -v '^link\|^loop\.'
  end.settings
  end.settings.lock
  $ zeltra-policy show end.settings
  Custom orders: none
  Disabled:
    h264: decoder.ffmpeg
