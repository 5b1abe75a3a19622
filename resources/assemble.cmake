# Puts the generated sounds where they ship: the interface sounds and the demo categories'
# sounds in the game folder, the soundsets with their .KXQ files in the install-CD folder.
# file(COPY) skips files that are already there unchanged, so this is cheap on every build.
file(GLOB interface_sounds ${SOUND_DIR}/interface/*.wav)
file(GLOB soundset_sounds ${SOUND_DIR}/soundset/*.wav)
file(GLOB soundset_files ${SOUND_DIR}/soundset/*.KXQ)
file(COPY ${interface_sounds} ${soundset_sounds} DESTINATION ${GAME_DIR})
file(COPY ${soundset_sounds} ${soundset_files} DESTINATION "${CD_DIR}/belltrove install/soundset")
