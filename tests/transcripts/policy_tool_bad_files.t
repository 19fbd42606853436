zeltra-policy on files that are not settings files, on directories, special
files and links where a settings file or its lock file belongs, on saves
that fail and on inputs past their limits: exit status 1, one line, and the
file left as it was (compared with s.before). Special files are refused at
once, never waited on, never read without end.

  $ . "$TESTDIR/lib.sh"

Show empty:

  $ new_case show_empty
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" empty s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: the file is empty

Show garbage:

  $ new_case show_garbage
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" garbage s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: not a property stream: the magic bytes 'ZPT' are missing, at byte 0

Show truncated header:

  $ new_case show_truncated_header
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" truncated_header s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: truncated stream: the format version is missing, at byte 3

Show truncated:

  $ new_case show_truncated
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" truncated s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: truncated stream: node name of 5 bytes ends after 3, at byte 13

Show trailing bytes:

  $ new_case show_trailing_bytes
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" trailing_bytes s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: 4 bytes follow the tree, at byte 29

Show foreign group:

  $ new_case show_foreign_group
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" foreign_group s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: unexpected node '/Colour' at the top; a settings tree holds 'Order' and 'Disabled' only

Show missing group:

  $ new_case show_missing_group
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" missing_group s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: the group '/Disabled' is missing

Show not an array:

  $ new_case show_not_an_array
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" not_an_array s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: '/Order/h264' is not an array of implementation names

Show nested element:

  $ new_case show_nested_element
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" nested_element s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: element 0 of '/Disabled/h264' has children; an implementation name has none

Disable refuses garbage:

  $ new_case disable_refuses_garbage
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" garbage s
  $ cp s s.before
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: not a property stream: the magic bytes 'ZPT' are missing, at byte 0
  $ cmp s s.before

Order refuses trailing bytes:

  $ new_case order_refuses_trailing_bytes
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" trailing_bytes s
  $ cp s s.before
  $ zeltra-policy order s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: 4 bytes follow the tree, at byte 29
  $ cmp s s.before

Import refuses foreign tree:

  $ new_case import_refuses_foreign_tree
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" foreign_group s
  $ cp s s.before
  $ zeltra-policy import s "$TESTDIR/../data/policy_tool/order_only.json" 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not a settings file: unexpected node '/Colour' at the top; a settings tree holds 'Order' and 'Disabled' only
  $ cmp s s.before

Show directory:

  $ new_case show_directory
  $ mkdir -p s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a directory, not a settings file

Disable directory:

  $ new_case disable_directory
  $ mkdir -p s/inside
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a directory, not a settings file
  $ test -d s/inside && test ! -e s.lock

Disable in missing directory:

  $ new_case disable_in_missing_directory
  $ zeltra-policy disable missing/s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: missing/s.lock: cannot open the lock file: No such file or directory

Past a file-size limit of 512 bytes, the save of a settings file of more
than 1 KB fails with EFBIG, since the program ignores SIGXFSZ; the old file
stays. (A limit of 0 would stop a ThreadSanitizer build before main.)

  $ new_case failed_save
  $ sh "$TESTDIR/../policy_tool/write_fixture.sh" sixty_disabled_names_json in.json
  $ zeltra-policy import s in.json
  zeltra-policy: warning: decoder.unknown-00 is not a known implementation name
  zeltra-policy: warning: decoder.unknown-01 is not a known implementation name
  zeltra-policy: warning: decoder.unknown-02 is not a known implementation name
  zeltra-policy: warning: decoder.unknown-03 is not a known implementation name
  zeltra-policy: warning: decoder.unknown-04 is not a known implementation name
  zeltra-policy: warning: ... and 55 more codec ids or names are not known
  $ cp s s.before
  $ sh "$TESTDIR/../with_file_size_limit.sh" 1 "$ZELTRA_POLICY" disable s vc1 decoder.cuda.vc1 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: not saved: cannot write 's': File too large
  $ cmp s s.before

Output not written:

  $ new_case output_not_written
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy show s > /dev/full 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: standard output: cannot write

Import missing json:

  $ new_case import_missing_json
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy import s missing.json 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: missing.json: no such file
  $ cmp s s.before

Show fifo:

  $ new_case show_fifo
  $ mkfifo s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a FIFO, not a settings file
  $ test ! -e elsewhere

Show link to dev zero:

  $ new_case show_link_to_dev_zero
  $ ln -s /dev/zero s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a character device, not a settings file
  $ test ! -e elsewhere

Disable fifo:

  $ new_case disable_fifo
  $ mkfifo s
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: is a FIFO, not a settings file
  $ test ! -e elsewhere

Disable lock fifo:

  $ new_case disable_lock_fifo
  $ mkfifo s.lock
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s.lock: is a FIFO, not a lock file
  $ test ! -e elsewhere

Disable lock link:

  $ new_case disable_lock_link
  $ ln -s elsewhere s.lock
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s.lock: is a symbolic link, which a lock file may not be
  $ test ! -e elsewhere

Disable lock directory:

  $ new_case disable_lock_directory
  $ mkdir s.lock
  $ zeltra-policy disable s h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s.lock: is a directory, not a lock file
  $ test ! -e elsewhere

Paths that name no settings file: nothing is created for them.

  $ new_case disable_empty_path
  $ zeltra-policy disable '' h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: the path of the settings file is empty
  $ test ! -e .lock

Disable directory path:

  $ new_case disable_directory_path
  $ mkdir -p d
  $ zeltra-policy disable d/ h264 decoder.ffmpeg 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: d/: is a directory, not a settings file
  $ test ! -e d/.lock && test ! -e d.lock

Names up to the longest that the file system takes, and their lock files.

  $ new_case longest_names
  $ sh "$TESTDIR/../policy_tool/longest_names.sh" "$ZELTRA_POLICY" 2>../stderr
  236 00000
  241 .lock
  250 00000
  255 .lock
  255 00000
  $ cat ../stderr

Inputs past their limits: reading stops there.

  $ new_case show_over_the_limit
  $ head -c 1048577 /dev/zero > s
  $ zeltra-policy show s 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: s: more than 1 MiB, the most that a settings file may hold

Import endless stdin:

  $ new_case import_endless_stdin
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy import s - < /dev/zero 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: standard input: more than 8 MiB, the most that a JSON document may hold
  $ cmp s s.before

Import endless device:

  $ new_case import_endless_device
  $ zeltra-policy disable s h264 decoder.cuda.h264
  $ zeltra-policy order s h264 decoder.im_sw.h264 decoder.ffmpeg
  $ cp s s.before
  $ zeltra-policy import s /dev/zero 2>../stderr
  [1]
  $ cat ../stderr
  zeltra-policy: /dev/zero: more than 8 MiB, the most that a JSON document may hold
  $ cmp s s.before
