# CBREAK.COM: what a PC's BIOS does for Ctrl-Break, on F12. DOSBox 0.74
# drops Ctrl+Pause in its keyboard handler, so no key typed into DOSBox
# reaches DOS as Ctrl-Break; the live console's rows load this resident
# program and type F12 instead. On F12's make code it lets the BIOS take
# the key and acknowledge the interrupt, then empties the keyboard buffer,
# stores the 0000h key Ctrl-Break leaves, sets the break bit (bit 7 of
# 0040:0071h) and calls interrupt 1Bh, as the BIOS's interrupt 9 does.
# Every other key goes to the BIOS as it was.
#   as --32 ctrl_break.s -o ctrl_break.o
#   ld -m elf_i386 -Ttext 0x100 -e 0x100 --oformat binary ctrl_break.o -o CBREAK.COM
.intel_syntax noprefix
.code16
.text
start:
    jmp install
old9:                           # the interrupt 9 handler before this one
    .word 0, 0
handler:
    push ax
    in al, 0x60
    cmp al, 0x58                # F12 pressed
    pop ax
    je break_key
    jmp dword ptr cs:[old9]
break_key:
    pushf
    call dword ptr cs:[old9]
    push ax
    push bx
    push ds
    mov ax, 0x40
    mov ds, ax
    mov bx, word ptr ds:[0x1c]  # the buffer's tail
    mov word ptr ds:[0x1a], bx  # its head there too: empty
    mov word ptr ds:[bx], 0     # the 0000h key at the tail
    add bx, 2
    cmp bx, word ptr ds:[0x82]  # past the buffer's end: back to its start
    jb 1f
    mov bx, word ptr ds:[0x80]
1:
    mov word ptr ds:[0x1c], bx
    or byte ptr ds:[0x71], 0x80 # the break bit
    pop ds
    pop bx
    pop ax
    int 0x1b
    iret
install:                        # hook interrupt 9, keep the code above resident
    mov ax, 0x3509
    int 0x21
    mov word ptr [old9], bx
    mov word ptr [old9 + 2], es
    mov dx, offset handler
    mov ax, 0x2509
    int 0x21
    mov dx, offset install
    add dx, 15
    shr dx, 4
    mov ax, 0x3100
    int 0x21
