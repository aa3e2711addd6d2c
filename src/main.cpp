/*
 * Runs the converter on the command line and ends the process with its result.
 */
#include "convert/driver.h"
#include "platform/platform.h"

int main(int argument_count, char** arguments)
{
    platform::end_process(run_converter(platform::command_line(argument_count, arguments),
                                        platform::command_names(argument_count, arguments)));
}
