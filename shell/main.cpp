#include "shell/TonlarkApp.h"

int main(int argc, char** argv) { return tonlark::TonlarkApp::main(argc, argv); }
