# Sourced by the lock tests: hold_lock HOLDER FILE starts HOLDER, which takes
# the lock of the settings file FILE and then creates ./holding, in the
# background, and returns once the lock is held; its process id is in
# $holder_pid. Exits 1 when the holder takes no lock within ten seconds.
hold_lock() {
  "$1" "$2" holding &
  holder_pid=$!
  tries=0
  while [ ! -e holding ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1000 ]; then
      echo "the holder did not take the lock"
      kill -KILL "$holder_pid"
      exit 1
    fi
    sleep 0.01
  done
}
