#!/bin/sh
# Fails when any given archive or module refers to the system's network
# calls: no part of the program opens a connection.
status=0
for file in "$@"; do
  found=$(nm -u "$file" 2>/dev/null | awk '{print $NF}' | sed 's/@.*//' | grep -xE 'socket|connect|getaddrinfo' | sort -u)
  if [ -n "$found" ]; then
    echo "$file refers to: $found"
    status=1
  fi
  nm -u "$file" >/dev/null 2>&1 || { echo "cannot list the symbols of $file"; status=1; }
done
exit $status
