// A loadable module that is no language library: it exports no "resInit".
extern "C" int NoResourcesHere() {
    return 1;
}
