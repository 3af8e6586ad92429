/* The public header alone, as C. */
#include "KOLTRA2_SDK.h"

int (KOLTRA2_CALL *const loadMotion)(const KOLTRA2_CHAR*) = KOLTRA2_LoadMotion;
int (KOLTRA2_CALL *const playMotion)(int) = KOLTRA2_PlayMotion;
int (KOLTRA2_CALL *const stopMotion)(void) = KOLTRA2_StopMotion;
int (KOLTRA2_CALL *const cancelMotion)(void) = KOLTRA2_CancelMotion;
int (KOLTRA2_CALL *const getStatus)(void) = KOLTRA2_GetStatus;
short (KOLTRA2_CALL *const getValue)(int) = KOLTRA2_GetValue;
int (KOLTRA2_CALL *const setValue)(unsigned int, int) = KOLTRA2_SetValue;
int (KOLTRA2_CALL *const servoPower)(int) = KOLTRA2_ServoPower;
