zeltra-policy with editors at once: sixteen of them, a lock holder that is
killed, and --wait 0, which tries once (the scripts beside the policy tool's
tests drive them).

  $ . "$TESTDIR/lib.sh"

Sixteen editors at once:

  $ new_case sixteen_editors_at_once
  $ sh "$TESTDIR/../policy_tool/concurrent_edits.sh" "$ZELTRA_POLICY" s 2>../stderr
  Custom orders: none
  Disabled:
    h264: editor.01, editor.02, editor.03, editor.04, editor.05, editor.06, editor.07, editor.08, editor.09, editor.10, editor.11, editor.12, editor.13, editor.14, editor.15, editor.16
  $ cat ../stderr

Killed lock holder:

  $ new_case killed_lock_holder
  $ sh "$TESTDIR/../policy_tool/killed_lock_holder.sh" "$ZELTRA_POLICY" "$ZELTRA_POLICY_LOCK_HOLDER" s 2>../stderr
  while the lock is held:
  zeltra-policy: s.lock: another editor holds the lock of s (waited 0.2 s)
  exit status 1
  after the holder was killed:
  exit status 0
  Custom orders: none
  Disabled:
    h264: decoder.ffmpeg
  $ cat ../stderr

Wait zero:

  $ new_case wait_zero
  $ sh "$TESTDIR/../policy_tool/wait_zero.sh" "$ZELTRA_POLICY" "$ZELTRA_POLICY_LOCK_HOLDER" s 2>../stderr
  while the lock is held:
  zeltra-policy: s.lock: another editor holds the lock of s (tried once)
  exit status 1
  once it is free:
  exit status 0
  $ cat ../stderr
