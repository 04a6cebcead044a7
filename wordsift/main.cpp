#include "args.h"

int main(int argc, char **argv)
{
    return wordsift_run(argc, argv);
}
