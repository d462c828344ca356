#!/usr/bin/env bash
# Load test of the hook endpoint on loopback: wrk with 64 connections for
# 30 s of GET requests, then 30 s of 4 KB POST requests, against the real
# endpoint, router and agent state manager. Prints wrk's summary (requests
# per second, latency percentiles) and the server's own accounting, memory
# and the longest wait of a concurrent reader of the agent state.
#
#   bench/agent/hook_load.sh [seconds] [io-threads]   (default 30 s per phase, 2 threads)
#
# Needs wrk (Debian package "wrk"). Not part of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
io_threads=${2:-2}
build="$root/build/bench"
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target agent_hook_load_server >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"; kill "$server_pid" 2>/dev/null || true' EXIT
mkfifo "$work/in"
"$build/bench/agent/agent_hook_load_server" "$io_threads" <"$work/in" >"$work/out" &
server_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do grep -q '^token ' "$work/out" 2>/dev/null && break; sleep 0.05; done
port=$(awk '/^port /{print $2}' "$work/out")
token=$(awk '/^token /{print $2}' "$work/out")
echo "hook endpoint on 127.0.0.1:$port with $io_threads I/O threads"

# Agents' events in the mix the hooks send: tool activity mostly, prompts and
# stops now and then, over 64 registered terminals.
cat >"$work/get.lua" <<LUA
local i = 0
local events = {"ToolActivity", "ToolActivity", "ToolActivity", "UserPromptSubmit", "Stop", "PermissionRequest"}
request = function()
  i = i + 1
  local path = "/hook?eventType=" .. events[(i % #events) + 1] .. "&terminalId=t" .. (i % 64) ..
    "&sessionId=s" .. (i % 64) .. "&env=release&version=7&hookToken=$token"
  return wrk.format("GET", path)
end
LUA
pad=$(head -c 3900 /dev/zero | tr '\0' 'x')
cat >"$work/post.lua" <<LUA
local i = 0
local events = {"ToolActivity", "ToolActivity", "ToolActivity", "UserPromptSubmit", "Stop", "PermissionRequest"}
request = function()
  i = i + 1
  local body = '{"eventType":"' .. events[(i % #events) + 1] .. '","terminalId":"t' .. (i % 64) ..
    '","sessionId":"s' .. (i % 64) .. '","env":"release","version":"7","hookToken":"$token",' ..
    '"sourcePayload":{"last_assistant_message":"Finished **step** ' .. i .. '","pad":"$pad"}}'
  return wrk.format("POST", "/hook", {["Content-Type"] = "application/json"}, body)
end
LUA

report() { echo report >&3; sleep 0.5; tail -n 3 "$work/out"; }
echo "== baseline"; report
echo "== GET, 64 connections, ${seconds}s"
wrk -t4 -c64 -d"${seconds}s" --latency -s "$work/get.lua" "http://127.0.0.1:$port"
sleep 1; echo "-- server"; report
echo "== POST 4 KB, 64 connections, ${seconds}s"
wrk -t4 -c64 -d"${seconds}s" --latency -s "$work/post.lua" "http://127.0.0.1:$port"
sleep 2; echo "-- server (after the load)"; report
echo quit >&3
wait "$server_pid"
