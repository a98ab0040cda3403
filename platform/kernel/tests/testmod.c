/* A tiny module for the loader's tests: plain C, so that nothing keeps it
   loaded once the last reference is freed. */
static int calls;

int TestModTwice(int x) {
    return 2 * x;
}

/* Counts from 1 in each fresh load of the module. */
int TestModCount(void) {
    return ++calls;
}

int OS2_ORDINAL_4(void) {
    return 4;
}
