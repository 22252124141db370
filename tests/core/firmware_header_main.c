/* Prints the table of an exported configuration header, one "ss:bb bb ..." line per write
 * after the device address; compiled both as C99 and as C++ to prove the header is both. */
#include <stdio.h>

#include "vqm7740_config.h"

int main(void) {
    unsigned i, j;
    printf("address %02x\n", (unsigned)VQM7740_I2C_ADDRESS);
    for (i = 0; i < VQM7740_CONFIG_WRITE_COUNT; ++i) {
        const struct vqm7740_register_write* w = &vqm7740_config_writes[i];
        printf("%02x:", (unsigned)w->subaddress);
        for (j = 0; j < w->length; ++j) printf(j ? " %02x" : "%02x", (unsigned)w->bytes[j]);
        printf("\n");
    }
    return 0;
}
