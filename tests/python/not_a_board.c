/* A shared library that holds none of the board calls, for the refusal of a
 * board library that is no board library. */
int koltra2_not_a_board(void);

int koltra2_not_a_board(void) {
    return 0;
}
