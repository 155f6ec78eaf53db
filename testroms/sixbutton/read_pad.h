/* The pad in port 1 read the way six-button games do: TH toggled through
 * the read sequence, the identification answer (low nibble 0 at the third
 * TH low) telling a six-button pad from a three-button one.  A read begins
 * with the TH-low half (TH stays low between reads), which also lets a pad
 * whose sequence has timed out start it over before the first rising edge.
 * The result holds the pressed buttons:
 *   bits 0-11: Up Down Left Right B C A Start Z Y X Mode, bit 15: six-button.
 * Port 1's TH must have been made an output (CTRL1 = 0x40). */
#ifndef SIXBUTTON_READ_PAD_H
#define SIXBUTTON_READ_PAD_H

#define DATA1 (*(volatile unsigned char *)0xA10003)
#define CTRL1 (*(volatile unsigned char *)0xA10009)

static inline unsigned read_pad(void)
{
    unsigned char high, low, ident, extra;
    unsigned pressed;

    low = DATA1;   /* Start A 0 0 Down Up (TH low since the last read) */
    DATA1 = 0x40;
    high = DATA1;  /* C B Right Left Down Up */
    DATA1 = 0x00;
    DATA1 = 0x40;
    DATA1 = 0x00;
    ident = DATA1; /* Start A 0 0 0 0 on a six-button pad */
    DATA1 = 0x40;
    extra = DATA1; /* C B Mode X Y Z */
    DATA1 = 0x00;
    (void)DATA1;   /* Start A 1 1 1 1 */

    pressed = ~high & 0x3F;
    pressed |= ((~low >> 4) & 3) << 6;
    if ((ident & 0x0F) == 0) {
        pressed |= (~extra & 0x0F) << 8;
        pressed |= 0x8000;
    }
    return pressed;
}

#endif
