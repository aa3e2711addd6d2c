/*
 * Prepares the process, then ends it with the converter's status.
 */
#include "cli/driver.h"
#include "platform/console_and_process.h"

int main(int argument_count, char** arguments)
{
    platform::prepare_process();
    platform::end_process(run_converter(argument_count, arguments));
}
