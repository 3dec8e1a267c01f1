# Every fault of the tally and what each must show (vorn_tally_check, tally_check.cmake); the checks
# this platform fails for every component are platform_failing there.
include(${CMAKE_CURRENT_LIST_DIR}/tally_check.cmake)

vorn_tally_check(clean)
# Its own reply blocks from malloc, freed with free, exactly length + 1 bytes: no fault.
vorn_tally_check(malloc_replies)
# A line on standard output per click: captured per check, the JSON report stays JSON.
vorn_tally_check(writes_stdout OUTPUT_EXPECT "tally: click on add")

vorn_tally_check(keeps_answer FAILING ownership message-types deletion lifecycles reloads soak
  EXPECT "^FAIL +ownership: step 1: the answer to TG '1' 'total' 'text' was not handed back before the next command TP.*shortest \\(1 step\\)")
vorn_tally_check(hands_back_twice FAILING ownership message-types deletion lifecycles reloads soak
  EXPECT "^FAIL +ownership: .*handed back a text the host did not give or already took back.*shortest \\(1 step\\): control panel '1' id 'add'")
vorn_tally_check(reads_after_release FAILING ownership message-types deletion lifecycles reloads soak
  EXPECT "^FAIL +ownership: read a TG or XI answer after handing it back.*shortest \\(1 step\\): control panel '1' id 'add'")
vorn_tally_check(as_mid_life FAILING deletion message-types ownership lifecycles reloads soak
  EXPECT "^FAIL +deletion: .*after AS; AS must be the last message.*shortest \\(1 step\\): control panel '1' id 'clear' text 'click'")
vorn_tally_check(leaks_per_click FAILING soak lifecycles EXPECT "^FAIL +soak: the component's own blocks kept growing over the soak, window after window: 0\\.[0-9]+ blocks, [1-9][0-9.]* bytes per control event; 0\\.000 blocks, 0\\.0 bytes per request; 0\\.000 blocks, 0\\.0 bytes per numbered event")
vorn_tally_check(leaks_slowly FAILING soak lifecycles EXPECT "^FAIL +soak: the component's own blocks kept growing over the soak, window after window: .* 0\\.0 bytes per request; 0\\.[0-9]+ blocks, [1-9][0-9.]* bytes per numbered event")
vorn_tally_check(oversized_reply FAILING reply-blocks ownership deletion lifecycles reloads soak
  EXPECT "^FAIL +reply-blocks: request [0-9]+ \"[^\"]+\": the reply to \"[^\"]+\" holds [0-9]+ bytes of text in a block of [0-9]+ bytes")
vorn_tally_check(reply_freed_twice FAILING reply-blocks message-types ownership deletion lifecycles reloads soak
  EXPECT "^FAIL +reply-blocks: request [0-9]+ .*freed the block at .*not a live block: freed already.*during the reply's release")
vorn_tally_check(frees_request FAILING reply-blocks message-types ownership deletion lifecycles reloads soak
  EXPECT "^FAIL +reply-blocks: request 1 .*freed the block at .*a block the host owns.*during the parent request")
vorn_tally_check(mangled_export FAILING loads SKIP_OTHERS
  EXPECT "^FAIL +loads: .*exports [^ ]+ \\(load_vorn_client_script\\(vorn_client_callback\\*, char const\\*\\)\\) instead: the entry point has C\\+\\+ linkage. Declare it extern \"C\", or define it with VORN_COMPONENT_EXPORT")
# Reported once, by creates, within the per-check time.
vorn_tally_check(hangs_at_creation FAILING creates SKIP_OTHERS PASSING loads exports ARGS --timeout 5
  EXPECT "^CRASH +creates: the component did not return: the process ran out of time \\(5 s\\)")
# Every check judges every rule, so a fault is reported by every check that reaches it: FAILING lists
# them all, the first one's line is matched and the others must name the same rule. A component that
# ends the process is reported, as CRASH with the step, by every check that reaches the step (these
# three from a life's third click, the request "clear" and numbered event 5).
vorn_tally_check(crash_third_click FAILING ownership deletion lifecycles soak
  EXPECT "^CRASH +ownership: .* at step 3: control panel '1' id 'add' text 'click'.*shortest \\(3 steps\\)")
vorn_tally_check(exits_mid_life FAILING null-host reply-blocks ownership deletion lifecycles reloads soak
  EXPECT "^CRASH +null-host: the component ended the process with exit status 0 while delivering the request 'clear[^']*' with a null host")
# null-host reaches numbered event 5 first. On 32-bit Windows the DLL's own C++ runtime ends the
# process (terminate, abort) before the checker's frames are reached; on 64-bit Windows, as on ELF,
# the exception reaches the checker.
set(tally_thrown "an exception left the component: threw std::runtime_error: tally: numbered event 5")
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tally_thrown "the component ended the process with exit status 3 \\(abort: an exception that left the component ends so here\\)")
endif()
vorn_tally_check(throws FAILING null-host message-types ownership deletion lifecycles reloads soak
  EXPECT "^CRASH +null-host: ${tally_thrown} while delivering the numbered event 5 with a null host")
