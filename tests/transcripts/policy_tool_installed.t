The tools component holds the program and its man page, and the program
runs from an installed tree. ZELTRA_INSTALL is the build tree's cmake
--install command.

  $ . "$TESTDIR/lib.sh"
  $ new_case installed
  $ $ZELTRA_INSTALL --component tools --prefix "$PWD/tools" > /dev/null
  $ $ZELTRA_INSTALL --prefix "$PWD/prefix" > /dev/null
  $ prefix/$ZELTRA_INSTALL_BINDIR/zeltra-policy --version 2>../stderr
  zeltra-policy 1.0.0
  $ cat ../stderr
  $ cmp tools/$ZELTRA_INSTALL_BINDIR/zeltra-policy prefix/$ZELTRA_INSTALL_BINDIR/zeltra-policy
  $ cmp tools/$ZELTRA_INSTALL_MANDIR/man1/zeltra-policy.1.gz "$ZELTRA_MAN_PAGE"
