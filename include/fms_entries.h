/*
 * fms_entries.h - the 33 entries of the vendor FM stack FMS_API, one row each, in the order
 * in which selvor looks them up by name.
 *
 * This is the only list of the entries. Define FMS_ENTRY(ret, name, params) and include this
 * file to expand one row per entry; it has no include guard on purpose and undefines nothing.
 * fms_api.h declares the entries from it, selvor builds its table of resolved entries from it,
 * and the simulated stack's export list is read from it by the build (each row starts a line
 * with FMS_ENTRY and names its entry second, on that line).
 *
 * The model the entries share (the handle, the order of the lifecycle calls, the event
 * callback, threads, results and statuses) is described at the top of fms_api.h. In the rows
 * below, "accepted" means the result FMS_SUCCESSED or FMS_PENDING; any other result is a
 * refusal, and a refused request must change nothing and must never be answered. "Answered by
 * X" means that an accepted request is completed by one command-status event
 * (FMS_EVENT_COMMAND_STATUS) with command code X, sent through the callback; "selvor waits"
 * means that a client call waits for that event, at most 5000 ms, and that only an answer
 * with code X ends the wait (answers to other requests leave it alone). Each row says what
 * selvor makes of a refusal: that is what the client sees, as named in selvor.h.
 */

/* clang-format off */

/* Fills status[0..2] before it returns; no event follows. status points at three words that
 * selvor has set to 0. Word 0 is not read by selvor (the simulated stack puts the tuned
 * frequency in kHz there); word 1 is a status word of the stack's own, which the client reads
 * as FM_PROP_STATUS; word 2 is the audio path last set with FM_SetAudioPath, read as
 * FM_PROP_AUDIO_PATH. Called while the receiver is on or off. Refused (for example FMS_FAILED,
 * or FMS_INVALID_PARAMETER for a handle that is not the stack's): the words are not used and
 * the client gets FM_ERROR_GEN_FAILURE. */
FMS_ENTRY(uint32_t, FM_GetCurrentStatus, (FmStackHandle h, uint32_t status[3]))

/* Creates the stack session, after a successful FM_Init, and registers the callback through
 * which every event of the session is delivered. createWord points at a word that selvor has
 * set to 0 and never reads again; the stack may use it or leave it. On success the stack
 * writes a non-zero handle to *handle before it returns and returns FMS_SUCCESSED: every other
 * entry but FM_Init and FM_Deinit then takes that handle first. Completes at once; no event
 * answers it. Any other result, or a handle left at 0, fails the client's open with
 * FM_ERROR_NOT_READY, and selvor calls FM_Deinit next. Events delivered before FM_Create has
 * returned are ignored. Only one session exists at a time: a stack may refuse a second
 * FM_Create (the simulated stack answers FMS_FAILED_ALREADY_PENDING). */
FMS_ENTRY(uint32_t, FM_Create,
          (uint32_t *createWord, FmStackCallback callback, FmStackHandle *handle))

/* Initialises the stack library; the first call after the library was loaded, and again
 * before each FM_Create after an FM_Deinit. Completes at once; 0 (FMS_SUCCESSED) is success.
 * Any other result fails the client's open with FM_ERROR_NOT_READY; selvor then calls nothing
 * more, not even FM_Deinit, and unloads the library. */
FMS_ENTRY(uint32_t, FM_Init, (void))

/* Undoes FM_Init: the last call into the library, after FM_Destroy when a session was
 * created, or straight after a failed FM_Create. The result is not examined. Once it returns,
 * no thread of the stack may run and the callback must never be called again: selvor unloads
 * the library next. Events delivered from inside it, before it returns, are still handled. */
FMS_ENTRY(uint32_t, FM_Deinit, (void))

/* Ends the session of h; selvor calls it while closing, right after FM_Disable, without
 * waiting for that power-off answer, and calls FM_Deinit next. The result is not examined.
 * Once it has returned successfully, no event of the session may be delivered any more, from
 * any thread: answers still pending are dropped. A stack that fails it must still stop
 * everything by the time FM_Deinit returns. Events delivered from inside it, before it
 * returns, are still handled. */
FMS_ENTRY(uint32_t, FM_Destroy, (FmStackHandle h))

/* Powers the receiver on. Answered by FMS_CMD_POWER_ON: status FMS_SUCCESSED, or
 * FMS_FM_ALREADY_ON when it was on already, means the receiver is on (value not read); any
 * other status means the power-on failed and the client gets FM_ERROR_OPEN_FAILED. selvor
 * waits for the answer without dispatching messages on the waiting thread, so the answer must
 * come from a thread of the stack or from inside this call; with no answer within 5000 ms the
 * client gets FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE at once, and selvor does not
 * wait. */
FMS_ENTRY(uint32_t, FM_Enable, (FmStackHandle h))

/* Powers the receiver off; no RDS data follows until the next power-on. Answered by
 * FMS_CMD_POWER_OFF; every status counts as off (value not read). selvor waits for it when
 * the client powers off (with no answer within 5000 ms the client gets FM_ERROR_GEN_FAILURE),
 * not when it closes. Refused when the client powers off: FM_ERROR_GEN_FAILURE at once, and
 * selvor does not wait; when it closes not examined. */
FMS_ENTRY(uint32_t, FM_Disable, (FmStackHandle h))

/* Sets the mute mode. selvor sends 0 for muted and 2 for sound on on most handsets, and 2
 * for muted and 1 for sound on on the handset model that reads the codes the other way; a
 * stack keeps the code as given and reports it back through FM_GetMuteMode. Called when the
 * client mutes or unmutes, when it powers on (sound on) and off (muted), and when it closes
 * (muted). May be answered by FMS_CMD_SET_MUTE; selvor does not wait for it. Refused: the
 * client's FMSetProp gets FM_ERROR_INVALID_PARAMETER; during power changes and the close not
 * examined. */
FMS_ENTRY(uint32_t, FM_MuteRadio, (FmStackHandle h, uint32_t mode))

/* Not called by selvor; only its presence is required. Its arguments and answer are the
 * stack's own (the simulated stack answers FMS_CMD_GET_BAND_MODE with the band). */
FMS_ENTRY(uint32_t, FM_GetBandMode, (FmStackHandle h))

/* Selects the stack band: 0 is 87500 to 108000 kHz, 1 is 76000 to 91000 kHz. selvor passes
 * the low 8 bits of the client's band setting, so other values reach the stack too; refuse
 * them with FMS_INVALID_PARAMETER. The band takes effect before the call returns: selvor
 * calls FM_Tune with a frequency of the new band straight after, without waiting for any
 * answer, also from inside the callback. A stack may retune to a frequency of the new band
 * when the tuned one lies outside it. May be answered by FMS_CMD_SET_BAND; selvor does not
 * wait for it. A refused band is not taken as the one in use. Refused when the client sets
 * the band: FMSetProp gets FM_ERROR_INVALID_PARAMETER, and so does FMPowerOn at power-on; in a
 * seek that goes on in the other band the seek ends as failed (FM_REASON_SEEK_FAILED);
 * before a tune not examined. */
FMS_ENTRY(uint32_t, FM_SetBand, (FmStackHandle h, uint8_t band))

/* Asks for the de-emphasis mode. Answered by FMS_CMD_GET_DEEMPHASIS_MODE with the mode last set
 * with FM_SetDeemphasisMode in value. selvor waits for the answer, at most 5000 ms: an answer
 * with status FMS_SUCCESSED gives the client the value, any other status or no answer in time
 * gives it FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE, and selvor does not wait. */
FMS_ENTRY(uint32_t, FM_GetDemphMode, (FmStackHandle h))

/* Sets the de-emphasis mode: the low 8 bits of the client's value, whose meaning is the
 * stack's. May be answered by FMS_CMD_SET_DEEMPHASIS_MODE; selvor does not wait for it.
 * Refused: the client's FMSetProp gets FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_SetDeemphasisMode, (FmStackHandle h, uint8_t mode))

/* Starts a seek (stop 0) towards higher frequencies (upward 1) or lower ones (upward 0), or
 * stops the running seek (stop 1, upward 0). A seek steps through the current band from the
 * tuned frequency and stops at the first frequency whose signal strength reaches the level of
 * FM_RssiSearchLevel, or at the band's edge. Answered by FMS_CMD_SEEK, with the frequency in
 * kHz that the receiver is tuned to afterwards in value: status FMS_SEEK_SUCCESSED when a
 * station was found there, FMS_SEEK_STOPPED when FM_Seek with stop 1 stopped it there,
 * FMS_SEEK_REACHED_BAND_LIMIT when it reached the band's edge, value being that edge (91000 for
 * an upward seek in band 1, 87500 for a downward seek in band 0): from there selvor carries the
 * seek over into the other band when the client's band covers both. FMS_STOP_SEEK and
 * FMS_SUCCESSED also end the seek at value; every other status is a failed seek, published
 * with FM_REASON_SEEK_FAILED at the frequency selvor last knew (value is not read). A seek
 * started while one runs replaces it, and only the new one is answered; a stop with no seek
 * running may return FMS_SUCCESSED and send no answer. selvor does not wait for the answer, and
 * calls FM_Seek from inside the callback too (the carried-over seek). Refused: the client's
 * FMSeek gets FM_ERROR_GEN_FAILURE; in the callback the seek ends as failed at the edge. */
FMS_ENTRY(uint32_t, FM_Seek, (FmStackHandle h, uint32_t stop, uint32_t upward))

/* Sets the signal strength at which a seek stops, in the stack's own scale (the one of
 * FM_RssiGet; the simulated stack's is 0 to 100, default 30). May be answered by
 * FMS_CMD_SET_RSSI_SEARCH_LEVEL; selvor does not wait for it. Refused: the client's FMSetProp
 * gets FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_RssiSearchLevel, (FmStackHandle h, uint32_t level))

/* Asks for the seek's signal-strength level. Answered by FMS_CMD_GET_RSSI_SEARCH_LEVEL with the
 * level last set with FM_RssiSearchLevel in value. selvor waits for the answer, at most 5000
 * ms: an answer with status FMS_SUCCESSED gives the client the value, any other status or no
 * answer in time gives it FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE, and selvor does
 * not wait. */
FMS_ENTRY(uint32_t, FM_GetRSSISearchLevel, (FmStackHandle h))

/* Tunes to kHz, a frequency of the current band (refuse any other with
 * FMS_INVALID_PARAMETER); a running seek ends without an answer. Answered by FMS_CMD_TUNE with
 * status FMS_SUCCESSED and the frequency in value, which selvor publishes to the client as a
 * frequency change (an answer with another status publishes nothing). selvor does not wait
 * for the answer, and calls FM_Tune from inside the callback too, where it tunes as a step of
 * its own and swallows the one answer that follows: so each accepted FM_Tune must be
 * answered exactly once, and a refused one never. Refused when the client sets the
 * frequency: FMSetProp gets FM_ERROR_INVALID_PARAMETER; in the carried-over seek the seek ends
 * as failed at the edge; elsewhere not examined. */
FMS_ENTRY(uint32_t, FM_Tune, (FmStackHandle h, uint32_t kHz))

/* Not called by selvor; only its presence is required. Its arguments and answer are the
 * stack's own (the simulated stack answers FMS_CMD_GET_CURRENT_STATUS with the frequency). */
FMS_ENTRY(uint32_t, FM_GetCurrentFreq, (FmStackHandle h))

/* Asks for the signal strength of the tuned frequency. Answered by FMS_CMD_GET_RSSI with the
 * strength, in the stack's own scale, in value; the client gets value whatever the answer's
 * status. selvor waits for the answer, at most 5000 ms: with none in time the client gets
 * FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_INVALID_PARAMETER, and selvor does not wait. */
FMS_ENTRY(uint32_t, FM_RssiGet, (FmStackHandle h))

/* Sets the stack's volume: level is 0 to 65535 (the client's percent times 65535 / 100) passed
 * as a signed 16-bit value, so levels above 32767 arrive negative (65535 as -1); read it as
 * (uint16_t)level. reserved is always 0. Called whether the receiver is on or off. May be
 * answered by FMS_CMD_SET_VOLUME; selvor does not wait for it. The result is not examined. */
FMS_ENTRY(uint32_t, FM_SetVolume, (FmStackHandle h, int16_t level, uint32_t reserved))

/* Not called by selvor; only its presence is required. Its arguments and answer are the
 * stack's own (the simulated stack answers FMS_CMD_GET_VOLUME with the 16-bit level). */
FMS_ENTRY(uint32_t, FM_GetVolume, (FmStackHandle h))

/* Asks for the mute mode. Answered by FMS_CMD_GET_MUTE_MODE with the code last set with
 * FM_MuteRadio in value. selvor reads a code other than 0 as muted on most handsets, and only
 * the code 2 on the other model. selvor waits for the answer, at most 5000 ms: an answer with
 * status FMS_SUCCESSED gives the client the value, any other status or no answer in time gives
 * it FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE, and selvor does not wait. */
FMS_ENTRY(uint32_t, FM_GetMuteMode, (FmStackHandle h))

/* Asks for the mono/stereo mode. Answered by FMS_CMD_GET_MOST with the mode last set with
 * FM_SetMoSt in value. selvor waits for the answer, at most 5000 ms: an answer with status
 * FMS_SUCCESSED gives the client the value, any other status or no answer in time gives it
 * FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE, and selvor does not wait. */
FMS_ENTRY(uint32_t, FM_GetMoSt, (FmStackHandle h))

/* Sets the mono/stereo mode; the value's meaning is the stack's (the simulated stack: 0
 * stereo where the station sends it, anything else mono). May be answered by
 * FMS_CMD_SET_MOST; selvor does not wait for it. Refused: the client's FMSetProp gets
 * FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_SetMoSt, (FmStackHandle h, uint32_t mode))

/* Routes the audio; the value's meaning is the stack's, and FM_GetCurrentStatus reports it
 * back in word 2. Called whether the receiver is on or off. Completes at once; selvor waits
 * for no answer. Refused: the client's FMSetProp gets FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_SetAudioPath, (FmStackHandle h, uint32_t path))

/* Switches RDS reception on (1) or off (0). While it is on and the receiver is on and tuned,
 * the stack delivers the received RDS bytes as FMS_EVENT_RDS_DATA events (see the stream
 * format in fms_api.h). selvor switches it on after each power-on and after an accepted
 * FM_SetAF, and off first when it closes. May be answered by FMS_CMD_SET_RDS; selvor does not
 * wait for it. The result is not examined. */
FMS_ENTRY(uint32_t, FM_SetRDS, (FmStackHandle h, uint32_t on))

/* Not called by selvor; only its presence is required. Its arguments are the stack's own (RDS
 * or the North American RBDS; the simulated stack accepts and ignores it). */
FMS_ENTRY(uint32_t, FM_SetRdsRbds, (FmStackHandle h, uint32_t mode))

/* Not called by selvor; only its presence is required. Its arguments are the stack's own (the
 * pause settings of alternative-frequency jumps; the simulated stack accepts and ignores it). */
FMS_ENTRY(uint32_t, FM_SetPauseDuration, (FmStackHandle h, uint32_t duration))

/* Not called by selvor; only its presence is required. Its arguments are the stack's own (the
 * simulated stack accepts and ignores it). */
FMS_ENTRY(uint32_t, FM_SetPauseLevel, (FmStackHandle h, uint32_t level))

/* Asks for the stereo blend. Answered by FMS_CMD_GET_MOST_BLEND with the blend last set with
 * FM_SetStereoBlend in value. selvor waits for the answer, at most 5000 ms: an answer with
 * status FMS_SUCCESSED gives the client the value, any other status or no answer in time gives
 * it FM_ERROR_GEN_FAILURE. Refused: FM_ERROR_GEN_FAILURE, and selvor does not wait. */
FMS_ENTRY(uint32_t, FM_GetMostBlend, (FmStackHandle h))

/* Sets the stereo blend; the value's meaning is the stack's. May be answered by
 * FMS_CMD_SET_STEREO_BLEND; selvor does not wait for it. Refused: the client's FMSetProp gets
 * FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_SetStereoBlend, (FmStackHandle h, uint32_t blend))

/* Not called by selvor; only its presence is required. Its arguments and answer are the
 * stack's own (the simulated stack answers FMS_CMD_GET_AF_FREQ with the AF setting). */
FMS_ENTRY(uint32_t, FM_GetAFFreq, (FmStackHandle h))

/* Sets the alternative-frequency mode; the value's meaning is the stack's. When it is
 * accepted, selvor calls FM_SetRDS with 1 next. May be answered by FMS_CMD_SET_AF; selvor does
 * not wait for it. Refused: the client's FMSetProp gets FM_ERROR_INVALID_PARAMETER. */
FMS_ENTRY(uint32_t, FM_SetAF, (FmStackHandle h, uint32_t af))

/* Not called by selvor; only its presence is required. Its arguments are the stack's own (the
 * simulated stack accepts and ignores it). */
FMS_ENTRY(uint32_t, FM_AudioEnable, (FmStackHandle h))

/* clang-format on */
