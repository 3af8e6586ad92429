/* The public header alone, as C. */
#include "KOLTRA2_SDK.h"

/* Each initialiser makes the compiler compare the header's declaration with the return type,
   parameters and calling convention spelled out here. */
int(KOLTRA2_CALL* loadMotion)(const KOLTRA2_CHAR*) = KOLTRA2_LoadMotion;
int(KOLTRA2_CALL* playMotion)(int) = KOLTRA2_PlayMotion;
int(KOLTRA2_CALL* stopMotion)(void) = KOLTRA2_StopMotion;
int(KOLTRA2_CALL* cancelMotion)(void) = KOLTRA2_CancelMotion;
int(KOLTRA2_CALL* getStatus)(void) = KOLTRA2_GetStatus;
short(KOLTRA2_CALL* getValue)(int) = KOLTRA2_GetValue;
int(KOLTRA2_CALL* setValue)(unsigned int, int) = KOLTRA2_SetValue;
int(KOLTRA2_CALL* servoPower)(int) = KOLTRA2_ServoPower;
/* The two text lookups are declared without KOLTRA2_CALL, unlike the calls above. */
const char* (*resultName)(int) = KOLTRA2_ResultName;
const char* (*resultMeaning)(int) = KOLTRA2_ResultMeaning;
