# Included by ctest after the discovered tests are added. A handful of tests
# run far longer than the rest (tens of seconds under the sanitizers); ctest -j
# starts tests in descending COST, so these go first instead of being left
# running alone at the end on a machine with few cores. COST is roughly the
# seconds each takes under AddressSanitizer. A name that is not a test of the
# build is ignored.
set(GAME_SLOW_TESTS
  "LeaderboardResponseTest.BadBodiesNeverCrashAndCallBackExactlyOnce=110"
  "ServerAnalyticsCrashTest.KilledAtRandomMomentsTheFileStaysLoadableWithEveryAcknowledgedRecord=40"
  "PlayerJourneyTest.FirstLaunchRegistersAndLevelOneReachesTheServerOnce=12"
  "SessionEndUploadTest.ALostIdentityRegistersAnewOnceAndLosesNothing=20"
  "SessionEndUploadTest.TwoShortLaunchesEachWinningALevelPutAllTheirRecordsOnTheServer=10"
  "PrivacyLaunchTest.ThePrivacyPageDownloadsThePlayersDataAndDeletesIt=40"
  "PrivacyLaunchTest.RefusingDropsWhatWasHeldAndNothingMoreIsEverQueued=15"
  "PrivacyLaunchTest.UnderRequiredNothingLeavesBeforeTheAnswerAndAcceptingSendsWhatWasHeld=12"
  "ScreenshotsTest.AfterTheEraseWinNothingOfTheCoverIsLeftOverThePrize=10"
  "ScreenshotsTest.UnderTheXrayLensTheRightBagShowsTheKeyAndTheWrongOneDoesNot=10"
  "ScreenshotsTest.TheSettingsTogglesAreDrawnOverTheQuestCard=10"
  "ScreenshotsTest.TheDrawHintFlashesTheDotsInStrokeOrder=10"
  "DiskAudioTest.TheWinClipOfLevelOneReachesTheAudioDevice=8")
foreach(entry IN LISTS GAME_SLOW_TESTS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST "${cost}")
endforeach()

# Run in the normal build only. Taking the server's last file descriptors
# also takes them from UBSan, whose check of an object's type probes memory
# through a pipe: with none to open it reports a sound object as one with an
# invalid vptr.
foreach(name "AttackTest.AcceptingResumesAtOnceAfterDescriptorExhaustion")
  set_tests_properties("${name}" PROPERTIES LABELS once)
endforeach()
