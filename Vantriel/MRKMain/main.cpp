#include "Vantriel/MRKMain/MRKMain.h"

int main(int argc, char** argv) { return MRKMain(argc, argv); }
