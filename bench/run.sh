#!/usr/bin/env bash
# The benchmark: what the tool adds to the encoder's time, its own CPU, its
# peak memory on a short and a long input, and how fast Abort ends a run.
# Linux: the Qt window (offscreen) driving the real mencoder. Windows (Wine):
# the Win32 run loop driving the stand-in encoder. It reports; it never
# fails: a figure off its target is marked MISSED.
#
# Environment: BENCH_LINUX_BUILD (build/linux), BENCH_WIN32_BUILD
# (build/win32), BENCH_REPS (3 runs of each measurement), BENCH_ONLY (linux
# or win32: one half only), BENCH_WIN32_PAIRS (5 tool/bare pairs of the paced
# stand-in), BENCH_WIN32_FRAMES, BENCH_WIN32_FLOOD_MB, BENCH_WIN32_TICKS_SECONDS
# (5 seconds of output at 1 MB/s in the timer simulation).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

linux_build=${BENCH_LINUX_BUILD:-build/linux}
win32_build=${BENCH_WIN32_BUILD:-build/win32}
reps=${BENCH_REPS:-3}
work=$root/build/bench
mkdir -p "$work"

# --- helpers ---------------------------------------------------------------

# Makes a test video of that many minutes once: testsrc 160x120 at 25 fps in
# FLV1 with a sine tone in MP3.
video() {
  local minutes=$1 file=$work/video-$1min.flv
  if [ ! -s "$file" ]; then
    echo "generating the $minutes-minute video (once) ..." >&2
    ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=25 \
      -f lavfi -i sine=frequency=440 -t $((minutes * 60)) -c:v flv1 -c:a mp3 \
      -y "$work/video-$1min.tmp.flv" && mv "$work/video-$1min.tmp.flv" "$file"
  fi
  echo "$file"
}

# The value of key=value in a result line; status runs to the end of it.
field() {
  if [ "$2" = status ]; then
    sed -n 's/.* status=//p' <<<"$1"
  else
    sed -n "s/.*\\b$2=\\([^ ]*\\).*/\\1/p" <<<"$1"
  fi
}

# "median min max" of the numbers given.
stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) { print "nan nan nan"; exit }
          m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          print m, v[1], v[NR] }'
}

calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# "met" or "MISSED" for VALUE OP LIMIT (OP one of <, <=, >=).
verdict() {
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {
    ok = (op == "<") ? (v < l) : (op == ">=") ? (v >= l) : (v <= l)
    if (v !~ /^-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?$/) ok = 0
    print ok ? "met" : "MISSED" }'
}

# "median (min-max)" with a format.
spread() {
  local fmt=$1
  shift
  read -r m lo hi < <(stats "$@")
  printf "$fmt ($fmt-$fmt)" "$m" "$lo" "$hi"
}

problems=()
note() { problems+=("$1"); }

# --- Linux -----------------------------------------------------------------

linux_bench() {
  local bench=$linux_build/bench/bench_qt silent=$linux_build/bench/silent_encoder
  if [ ! -x "$bench" ] || [ ! -x "$silent" ]; then
    echo "Linux: $bench not built; skipped (make linux)"
    return
  fi
  export QT_QPA_PLATFORM=offscreen
  export XDG_RUNTIME_DIR=$work/xdg
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local v10 v60 out=$work/out.mp3
  v10=$(video 10) && v60=$(video 60) || { echo "Linux: no test video; skipped"; return; }

  echo "== Linux: Qt window (offscreen) and the real mencoder; $reps runs of each, median (min-max)"
  echo "   bare = the same mencoder command line, stdout and stderr on a pipe drained by a"
  echo "   plain read() loop (64 KiB reads): what capturing the output costs by itself; bare to"
  echo "   /dev/null is shown beside it (no capture at all)"

  local tool_wall=() bare_wall=() null_wall=() pair=() share=() self=() child=() hwm60=() hwm10=()
  local bare_cpu=() null_cpu=() header=() header_share=() per_min=()
  local i line t b
  for i in $(seq 1 "$reps"); do
    # Rotate which goes first, so none always runs on a warm cache.
    local order="tool bare null"
    [ $((i % 3)) -eq 2 ] && order="bare null tool"
    [ $((i % 3)) -eq 0 ] && order="null tool bare"
    for which in $order; do
      if [ "$which" = null ]; then
        line=$("$bench" bare "$v60" "$out" null 2>/dev/null)
        [ "$(field "$line" exit)" = 0 ] || note "Linux bare run to /dev/null $i: $line"
        null_wall+=("$(field "$line" wall_s)")
        null_cpu+=("$(field "$line" child_cpu_s)")
      elif [ "$which" = tool ]; then
        line=$("$bench" tool "$v60" "$out" 2>/dev/null)
        [ "$(field "$line" status)" = "转换完成!!!" ] || note "Linux tool run $i ended with: $line"
        t=$(field "$line" wall_s)
        tool_wall+=("$t")
        self+=("$(field "$line" self_cpu_s)")
        per_min+=("$(calc %.0f "1000 * $(field "$line" self_cpu_s) * 60 / $t")")
        child+=("$(field "$line" child_cpu_s)")
        share+=("$(calc %.3f "100 * $(field "$line" self_cpu_s) / $(field "$line" child_cpu_s)")")
        hwm60+=("$(field "$line" hwm_kb)")
        header+=("$(field "$line" header_s)")
        header_share+=("$(calc %.3f "100 * $(field "$line" header_s) / $t")")
        [ "$(field "$line" header_written)" = 1 ] || note "Linux tool run $i wrote no MP3 header: $line"
      else
        line=$("$bench" bare "$v60" "$out" pipe 2>/dev/null)
        [ "$(field "$line" exit)" = 0 ] || note "Linux bare run $i: $line"
        b=$(field "$line" wall_s)
        bare_wall+=("$b")
        bare_cpu+=("$(field "$line" child_cpu_s)")
      fi
      rm -f "$out"
    done
    pair+=("$(calc %.4f "$t / $b")")
  done

  for i in $(seq 1 "$reps"); do
    line=$("$bench" tool "$v10" "$out" 2>/dev/null)
    [ "$(field "$line" status)" = "转换完成!!!" ] || note "Linux 10-minute run $i ended with: $line"
    hwm10+=("$(field "$line" hwm_kb)")
    rm -f "$out"
  done

  local busy=() quiet=() busy_due=() quiet_due=()
  for i in $(seq 1 "$reps"); do
    line=$("$bench" abort "$v60" "$out" 3000 2>/dev/null)
    [ "$(field "$line" status)" = "转换中止!!!" ] && [ "$(field "$line" busy)" = 1 ] ||
      note "Linux busy abort $i: $line"
    busy+=("$(field "$line" latency_ms)")
    busy_due+=("$(field "$line" from_due_ms)")
    rm -f "$out"
  done
  mkdir -p "$work/silent"
  cp "$silent" "$work/silent/mencoder"
  for i in $(seq 1 "$reps"); do
    line=$("$bench" abort "$v10" "$out" 1500 "$work/silent/mencoder" 2>/dev/null)
    [ "$(field "$line" status)" = "转换中止!!!" ] || note "Linux silent abort $i: $line"
    quiet+=("$(field "$line" latency_ms)")
    quiet_due+=("$(field "$line" from_due_ms)")
    rm -f "$out"
  done

  local tm bm nm ratio nratio sm m10 m60 mratio bmax qmax hm
  read -r tm _ _ < <(stats "${tool_wall[@]}")
  read -r bm _ _ < <(stats "${bare_wall[@]}")
  read -r nm _ _ < <(stats "${null_wall[@]}")
  ratio=$(calc %.3f "$tm / $bm")
  nratio=$(calc %.3f "$tm / $nm")
  read -r sm _ _ < <(stats "${share[@]}")
  local pm
  read -r pm _ _ < <(stats "${per_min[@]}")
  read -r m10 _ _ < <(stats "${hwm10[@]}")
  read -r m60 _ _ < <(stats "${hwm60[@]}")
  mratio=$(calc %.3f "$m60 / $m10")
  read -r _ _ bmax < <(stats "${busy[@]}")
  read -r _ _ qmax < <(stats "${quiet[@]}")
  read -r hm _ _ < <(stats "${header_share[@]}")

  echo "1. wall time, 60-minute video: tool $(spread %.2f "${tool_wall[@]}") s," \
    "bare $(spread %.2f "${bare_wall[@]}") s, bare to /dev/null $(spread %.2f "${null_wall[@]}") s"
  echo "   ratio tool/bare $ratio (each run against the bare run beside it: $(spread %.3f "${pair[@]}"))" \
    "  target <= 1.03  $(verdict "$ratio" "<=" 1.03)"
  echo "   ratio tool/bare to /dev/null $nratio, for information; the encoder's own CPU:" \
    "under the tool $(spread %.1f "${child[@]}") s, bare $(spread %.1f "${bare_cpu[@]}") s," \
    "to /dev/null $(spread %.1f "${null_cpu[@]}") s"
  echo "2. tool CPU $(spread %.2f "${share[@]}") % of the encoder's" \
    "(tool $(spread %.2f "${self[@]}") s, encoder $(spread %.1f "${child[@]}") s)" \
    "  target < 1.5 %  $(verdict "$sm" "<" 1.5)"
  echo "2b. tool CPU per minute of encoding $(spread %.0f "${per_min[@]}") ms" \
    "(the tool's CPU time over the run's wall time)  target <= 1800 ms (3 %)  $(verdict "$pm" "<=" 1800)"
  echo "3. peak memory (VmHWM): 10 min $(spread %.0f "${hwm10[@]}") KiB," \
    "60 min $(spread %.0f "${hwm60[@]}") KiB"
  echo "   ratio 60/10 $mratio  target <= 1.10  $(verdict "$mratio" "<=" 1.10)"
  echo "4. abort, click to end of Start (worst of $reps judged):"
  echo "   busy (mencoder mid-conversion) $(spread %.1f "${busy[@]}") ms" \
    "[from the timer's due time $(spread %.1f "${busy_due[@]}") ms]" \
    "  target <= 100 ms  $(verdict "$bmax" "<=" 100)"
  echo "   silent (stand-in that sleeps)  $(spread %.1f "${quiet[@]}") ms" \
    "[from the timer's due time $(spread %.1f "${quiet_due[@]}") ms]" \
    "  target <= 100 ms  $(verdict "$qmax" "<=" 100)"
  echo "6. the MP3's header, 60-minute video: $(spread %.3f "${header[@]}") s after the encoder," \
    "$(spread %.2f "${header_share[@]}") % of the tool's whole run  target <= 2 %  $(verdict "$hm" "<=" 2)"
}

# --- Windows under Wine ----------------------------------------------------

win32_bench() {
  local bench=$win32_build/bench/bench_win32.exe fake=$win32_build/tests/fake_mencoder.exe
  local paced=$win32_build/bench/paced_encoder.exe rate=$win32_build/bench/rate_encoder.exe
  if [ ! -f "$bench" ] || [ ! -f "$fake" ] || [ ! -f "$paced" ] || [ ! -f "$rate" ]; then
    echo "Windows: $bench, $paced, $rate or $fake not built; skipped (make win32)"
    return
  fi
  bash scripts/wine-setup.sh || { echo "Windows: wine setup failed; skipped"; return; }

  # Each stand-in sits alone in its folder as mencoder.exe; so does the
  # encoder the zip ships, with the 10-minute video as its input.
  local base=$root/$win32_build/bench
  mkdir -p "$base/standin" "$base/paced" "$base/rate" "$base/real"
  cp "$fake" "$base/standin/mencoder.exe"
  cp "$paced" "$base/paced/mencoder.exe"
  cp "$rate" "$base/rate/mencoder.exe"
  local flood_dir="Z:${base//\//\\}\\standin" paced_dir="Z:${base//\//\\}\\paced"
  local rate_dir="Z:${base//\//\\}\\rate" real_dir="Z:${base//\//\\}\\real"
  local encoder_dir debian=/usr/bin/mencoder v10=
  encoder_dir=$(cat build/mencoder-win32.dir 2>/dev/null)
  if [ -f "$encoder_dir/mencoder.exe" ]; then
    cp "$encoder_dir/mencoder.exe" "$base/real/mencoder.exe"
    v10=$(video 10)
    ln -sf "$v10" "$base/real/input.flv"
    [ -x "$debian" ] || { echo "Windows: no $debian; the encoders' own rates are not compared"; v10=; }
  else
    echo "Windows: no built encoder (make win32); its figure is skipped"
    real_dir=
  fi
  local raw=$work/win32-raw.txt
  local frames=${BENCH_WIN32_FRAMES:-9000} long=${BENCH_WIN32_FLOOD_MB:-3} short
  local pairs=${BENCH_WIN32_PAIRS:-5} tick_secs=${BENCH_WIN32_TICKS_SECONDS:-5}
  short=$(calc %g "$long / 6")

  echo "== Windows (Wine): Win32 run loop (RunCmd, message pump, Static status line); $reps runs of each, median (min-max)"
  echo "   bare = the same command line, the pipe drained by a ReadFile loop (4 KiB reads)"
  echo "   Debian's encoder = $debian, the same options and video, its output on a pipe drained by cat"
  echo "   paced stand-in: $frames frames, 333 us of CPU work and one status line each (the real encoder's pace)"
  echo "   long replay: fake_mencoder flood:$long (MiB of status lines, no work between them); short: flood:$short"
  echo "   timer simulation: the run's waits rounded up to whole 15.625 ms ticks, as Windows times"
  echo "   them; a stand-in writing status lines at 1 MB/s for $tick_secs s times its own waits in WriteFile;"
  echo "   beside the program's reader, the old loop: a 4 KiB pipe and a 10 (16) ms pause after a short read"

  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source scripts/wine-start.sh 2>/dev/null
    bench=$1 flood=$2 paced=$3 reps=$4 frames=$5 long=$6 short=$7 pairs=$8 rate=$9 secs=${10}
    real=${11} video=${12} debian=${13} debout=${14}
    run() { echo "$1 $(wine "$bench" "$2" "$3" "$4" $5 2>/dev/null)"; }
    # Debian'"'"'s encoder on the same video with the same options, natively.
    deb() {
      [ -n "$video" ] || return 0
      local t0 t1 rc
      t0=$(date +%s.%N)
      "$debian" -oac mp3lame -ovc copy -of rawaudio "$video" -o "$debout" 2>&1 | cat >/dev/null
      rc=${PIPESTATUS[0]}
      t1=$(date +%s.%N)
      echo "rdeb wall_s=$(awk -v a="$t0" -v b="$t1" "BEGIN { printf \"%.3f\", b - a }") exit=$rc"
      rm -f "$debout"
    }
    # Tool and bare runs of the real encoder in pairs, the order alternating;
    # Debian'"'"'s encoder beside each pair, before or after its bare run.
    if [ -n "$real" ]; then
      for i in $(seq 1 "$pairs"); do
        if [ $((i % 2)) -eq 1 ]; then
          run rtool tool "$real" -; run rbare bare "$real" -; deb
        else
          deb; run rbare bare "$real" -; run rtool tool "$real" -
        fi
      done
    fi
    # The paced stand-in: tool, bare and the bare loop through the program'"'"'s
    # own child, in rounds whose order rotates.
    for i in $(seq 1 "$pairs"); do
      case $((i % 3)) in
        1) run tool tool "$paced" "paced:$frames:333"; run bare bare "$paced" "paced:$frames:333"
           run wbare barechild "$paced" "paced:$frames:333" ;;
        2) run bare bare "$paced" "paced:$frames:333"; run wbare barechild "$paced" "paced:$frames:333"
           run tool tool "$paced" "paced:$frames:333" ;;
        0) run wbare barechild "$paced" "paced:$frames:333"; run tool tool "$paced" "paced:$frames:333"
           run bare bare "$paced" "paced:$frames:333" ;;
      esac
    done
    for i in $(seq 1 "$reps"); do
      if [ $((i % 2)) -eq 1 ]; then
        run ftool tool "$flood" "flood:$long"; run fbare bare "$flood" "flood:$long"
        run tnew ticks "$rate" "rate:1000000:$secs" own; run told ticks "$rate" "rate:1000000:$secs" "4096 10"
      else
        run fbare bare "$flood" "flood:$long"; run ftool tool "$flood" "flood:$long"
        run told ticks "$rate" "rate:1000000:$secs" "4096 10"; run tnew ticks "$rate" "rate:1000000:$secs" own
      fi
      run short tool "$flood" "flood:$short"
      run busy abort "$flood" flood:2000 1000
      run silent abort "$flood" silent:30 1000
    done
    wineserver -k 2>/dev/null
  ' bench "$bench" "$flood_dir" "$paced_dir" "$reps" "$frames" "$long" "$short" "$pairs" \
    "$rate_dir" "$tick_secs" "$real_dir" "$v10" "$debian" "$work/debian-out.mp3" |
    tr -d '\r' >"$raw"
  rm -f "$base/standin/output.mp3" "$base/paced/output.mp3" "$base/rate/output.mp3" \
    "$base/real/output.mp3"

  local tool_wall=() bare_wall=() ftool_wall=() fbare_wall=() hwm_long=() hwm_short=()
  local busy=() quiet=() busy_due=() quiet_due=() pair=()
  local tnew=() told=() tnew_rate=() told_rate=() tnew_long=() told_long=() pipe_new=
  local kind line last_tool= last_bare= last_wbare= wbare_wall=() wpair=()
  local rtool_wall=() rbare_wall=() rpair=() last_rtool= last_rbare=
  local rdeb_wall=() epair=() last_rdeb= rcpu=() rper_min=() pline=() wline=()
  while read -r kind line; do
    case $kind in
      rtool)
        [ "$(field "$line" end)" = ended ] && [ "$(field "$line" status)" = "转换完成!!!" ] ||
          note "Windows real encoder, tool: $line"
        last_rtool=$(field "$line" wall_s)
        rtool_wall+=("$last_rtool")
        rcpu+=("$(field "$line" self_cpu_s)")
        [ "$last_rtool" != 0 ] &&
          rper_min+=("$(calc %.0f "1000 * $(field "$line" self_cpu_s) * 60 / $last_rtool")")
        ;;
      rdeb)
        [ "$(field "$line" exit)" = 0 ] || note "Debian's encoder: $line"
        last_rdeb=$(field "$line" wall_s)
        rdeb_wall+=("$last_rdeb")
        ;;
      rbare)
        [ "$(field "$line" exit)" = 0 ] || note "Windows real encoder, bare: $line"
        last_rbare=$(field "$line" wall_s)
        rbare_wall+=("$last_rbare")
        ;;
      wbare)
        [ "$(field "$line" exit)" = 0 ] || note "Windows $kind run: $line"
        last_wbare=$(field "$line" wall_s)
        wbare_wall+=("$last_wbare")
        [ -n "$(field "$line" self_cpu_s)" ] &&
          wline+=("$(calc %.1f "1000000 * $(field "$line" self_cpu_s) / $frames")")
        ;;
      tnew | told)
        [ "$(field "$line" end)" = ended ] && [ -n "$(field "$line" blocked_ms)" ] ||
          note "Windows timer simulation ($kind): $line"
        local share=nan mbs=nan blocked written took
        blocked=$(field "$line" blocked_ms) written=$(field "$line" bytes) took=$(field "$line" wall_ms)
        if [ -n "$blocked" ] && [ -n "$written" ] && [ -n "$took" ]; then
          share=$(calc %.2f "100 * $blocked / $took")
          mbs=$(calc %.2f "$written / $took / 1000")
        fi
        if [ "$kind" = tnew ]; then
          tnew+=("$share") tnew_rate+=("$mbs") tnew_long+=("$(field "$line" longest_ms)")
          pipe_new=$(field "$line" pipe)
        else
          told+=("$share") told_rate+=("$mbs") told_long+=("$(field "$line" longest_ms)")
        fi
        ;;
      tool | ftool | short)
        [ "$(field "$line" end)" = ended ] || note "Windows $kind run: $line"
        case $kind in
          tool)
            last_tool=$(field "$line" wall_s)
            tool_wall+=("$last_tool")
            [ -n "$(field "$line" self_cpu_s)" ] &&
              pline+=("$(calc %.1f "1000000 * $(field "$line" self_cpu_s) / $frames")")
            ;;
          ftool)
            ftool_wall+=("$(field "$line" wall_s)")
            hwm_long+=("$(field "$line" hwm_kb)")
            ;;
          short) hwm_short+=("$(field "$line" hwm_kb)") ;;
        esac
        ;;
      bare | fbare)
        [ "$(field "$line" exit)" = 0 ] || note "Windows $kind run: $line"
        if [ "$kind" = bare ]; then
          last_bare=$(field "$line" wall_s)
          bare_wall+=("$last_bare")
        else
          fbare_wall+=("$(field "$line" wall_s)")
        fi
        ;;
      busy | silent)
        [ "$(field "$line" end)" = aborted ] && [ "$(field "$line" fired)" = 1 ] ||
          note "Windows $kind abort: $line"
        if [ "$kind" = busy ]; then
          [ "$(field "$line" busy)" = 1 ] || note "Windows busy abort came before any progress: $line"
          busy+=("$(field "$line" latency_ms)")
          busy_due+=("$(field "$line" from_due_ms)")
        else
          quiet+=("$(field "$line" latency_ms)")
          quiet_due+=("$(field "$line" from_due_ms)")
        fi
        ;;
    esac
    # A round of the paced stand-in is complete once it has one run of each.
    if [ -n "$last_tool" ] && [ -n "$last_bare" ] && [ -n "$last_wbare" ]; then
      [ "$last_bare" != 0 ] && pair+=("$(calc %.4f "$last_tool / $last_bare")")
      [ "$last_wbare" != 0 ] && wpair+=("$(calc %.4f "$last_tool / $last_wbare")")
      last_tool= last_bare= last_wbare=
    fi
    # A round of the real encoder is complete once it has its tool and bare
    # runs, and Debian's encoder's when that is compared.
    if [ -n "$last_rtool" ] && [ -n "$last_rbare" ] && { [ -z "$v10" ] || [ -n "$last_rdeb" ]; }; then
      [ "$last_rbare" != 0 ] && rpair+=("$(calc %.4f "$last_rtool / $last_rbare")")
      [ -n "$last_rdeb" ] && [ "$last_rdeb" != 0 ] &&
        epair+=("$(calc %.4f "$last_rbare / $last_rdeb")")
      last_rtool= last_rbare= last_rdeb=
    fi
  done <"$raw"

  local tm bm ratio mratio_wall ftm fbm fratio ms ml mratio bmax qmax newm oldm
  read -r tm _ _ < <(stats "${tool_wall[@]}")
  read -r bm _ _ < <(stats "${bare_wall[@]}")
  mratio_wall=$(calc %.3f "$tm / $bm")
  read -r ratio _ _ < <(stats "${pair[@]}")
  ratio=$(calc %.3f "$ratio")
  read -r newm _ _ < <(stats "${tnew[@]}")
  read -r oldm _ _ < <(stats "${told[@]}")
  read -r ftm _ _ < <(stats "${ftool_wall[@]}")
  read -r fbm _ _ < <(stats "${fbare_wall[@]}")
  fratio=$(calc %.2f "$ftm / $fbm")
  read -r ms _ _ < <(stats "${hwm_short[@]}")
  read -r ml _ _ < <(stats "${hwm_long[@]}")
  mratio=$(calc %.3f "$ml / $ms")
  read -r _ _ bmax < <(stats "${busy[@]}")
  read -r _ _ qmax < <(stats "${quiet[@]}")
  local rratio=nan wratio
  if [ ${#rpair[@]} -gt 0 ]; then
    read -r rratio _ _ < <(stats "${rpair[@]}")
    rratio=$(calc %.3f "$rratio")
  fi
  read -r wratio _ _ < <(stats "${wpair[@]}")
  wratio=$(calc %.3f "$wratio")
  local eratio=nan rpm=nan
  if [ ${#epair[@]} -gt 0 ]; then
    read -r eratio _ _ < <(stats "${epair[@]}")
    eratio=$(calc %.3f "$eratio")
  fi
  [ ${#rper_min[@]} -gt 0 ] && read -r rpm _ _ < <(stats "${rper_min[@]}")
  echo "1. wall time, the built mencoder.exe on the 10-minute video, ${#rpair[@]} pairs:" \
    "tool $(spread %.2f "${rtool_wall[@]}") s, bare $(spread %.2f "${rbare_wall[@]}") s"
  echo "   ratio tool/bare, median of the pairs $rratio (each pair: $(spread %.3f "${rpair[@]}"))" \
    "  target <= 1.03  $(verdict "$rratio" "<=" 1.03)"
  echo "1c. the encoder's own rate, 10-minute video: the zip's mencoder.exe under Wine (bare)" \
    "$(spread %.2f "${rbare_wall[@]}") s, Debian's mencoder $(spread %.2f "${rdeb_wall[@]}") s"
  echo "   ratio zip's/Debian's, median of ${#epair[@]} pairs $eratio (each: $(spread %.3f "${epair[@]}"))" \
    "  target <= 1.2  $(verdict "$eratio" "<=" 1.2)"
  echo "1b. wall time, paced stand-in, ${#pair[@]} rounds: tool $(spread %.2f "${tool_wall[@]}") s," \
    "bare $(spread %.2f "${bare_wall[@]}") s, bare through the program's own reader" \
    "$(spread %.2f "${wbare_wall[@]}") s"
  echo "   ratio tool/bare, median of the rounds $ratio (each: $(spread %.3f "${pair[@]}"))" \
    "  target <= 1.03  $(verdict "$ratio" "<=" 1.03)"
  echo "   ratio tool/bare through the reader (the run loop's and window's own cost), median $wratio" \
    "(each: $(spread %.3f "${wpair[@]}"))  target <= 1.02  $(verdict "$wratio" "<=" 1.02)"
  echo "   (ratio of the median times $mratio_wall, for information)"
  echo "   (long replay, for information: tool $(spread %.2f "${ftool_wall[@]}") s," \
    "bare $(spread %.2f "${fbare_wall[@]}") s, ratio $fratio: a stand-in that does no work" \
    "only measures 256-byte reads against 4 KiB reads)"
  echo "2b. tool CPU per minute of encoding (the zip's mencoder.exe, the tool runs of 1):" \
    "$(spread %.0f "${rper_min[@]}") ms (tool $(spread %.2f "${rcpu[@]}") s of CPU)" \
    "  target <= 3500 ms  $(verdict "$rpm" "<=" 3500)"
  echo "   (per status line, for information: the paced stand-in writes one a frame; the tool" \
    "$(spread %.1f "${pline[@]}") us of CPU, the program's reader alone, without the run loop and" \
    "the window, $(spread %.1f "${wline[@]}") us)"
  echo "3. peak working set: short replay $(spread %.0f "${hwm_short[@]}") KiB, long $(spread %.0f "${hwm_long[@]}") KiB"
  echo "   ratio long/short $mratio  target <= 1.10  $(verdict "$mratio" "<=" 1.10)"
  echo "4. abort, WM_TIMER click to the end of the run (worst of $reps judged):"
  echo "   busy (flooding stand-in) $(spread %.1f "${busy[@]}") ms" \
    "[from the timer's due time $(spread %.1f "${busy_due[@]}") ms]" \
    "  target <= 100 ms  $(verdict "$bmax" "<=" 100)"
  echo "   silent (stand-in that sleeps) $(spread %.1f "${quiet[@]}") ms" \
    "[from the timer's due time $(spread %.1f "${quiet_due[@]}") ms]" \
    "  target <= 100 ms  $(verdict "$qmax" "<=" 100)"
  echo "5. timer simulation, the encoder's time blocked in WriteFile as a share of its run:"
  echo "   pipe of ${pipe_new:-?} bytes (the program's) $(spread %.2f "${tnew[@]}") %" \
    "[it wrote $(spread %.2f "${tnew_rate[@]}") MB/s; longest write $(spread %.1f "${tnew_long[@]}") ms]" \
    "  target < 1 %  $(verdict "$newm" "<" 1)"
  echo "   pipe of 4096 bytes and a pause after each short read (the old loop) $(spread %.2f "${told[@]}") %" \
    "[it wrote $(spread %.2f "${told_rate[@]}") MB/s; longest write $(spread %.1f "${told_long[@]}") ms]" \
    "  target >= 10 % (the stall must show)  $(verdict "$oldm" ">=" 10)"
}

only=${BENCH_ONLY:-}
[ "$only" = win32 ] || linux_bench
[ -n "$only" ] || echo
[ "$only" = linux ] || win32_bench

if [ ${#problems[@]} -gt 0 ]; then
  echo
  echo "Runs that did not end as expected (their figures are suspect):"
  printf '  %s\n' "${problems[@]}"
fi
exit 0
