// SPDX-License-Identifier: MIT OR GPL-2.0-only
/*
 * A RAM-backed MTD device for the booted simulated device: the handheld's flash, on
 * which UBI is attached and its volume exported as /dev/ubiblock0. The kernel this
 * runs on has no MTD RAM driver of its own. NOR-like: bytes can be written once after
 * an erase sets a block to 0xff, as UBI expects of flash.
 */
#include <linux/module.h>
#include <linux/mtd/mtd.h>
#include <linux/string.h>
#include <linux/vmalloc.h>

static unsigned int size_mib = 16;
module_param(size_mib, uint, 0444);
MODULE_PARM_DESC(size_mib, "size of the flash in MiB");

#define ERASE_SIZE (128 * 1024)
static struct mtd_info flash;
static u8 *cells;

static int flash_erase(struct mtd_info *mtd, struct erase_info *instr)
{
	memset(cells + instr->addr, 0xff, instr->len);
	return 0;
}

static int flash_read(struct mtd_info *mtd, loff_t from, size_t len, size_t *retlen, u_char *buf)
{
	memcpy(buf, cells + from, len);
	*retlen = len;
	return 0;
}

/* Programming only clears bits, as on flash. */
static int flash_write(struct mtd_info *mtd, loff_t to, size_t len, size_t *retlen, const u_char *buf)
{
	size_t i;

	for (i = 0; i < len; i++)
		cells[to + i] &= buf[i];
	*retlen = len;
	return 0;
}

static int __init flashram_init(void)
{
	int ret;

	flash.size = (u64)size_mib << 20;
	cells = vmalloc(flash.size);
	if (!cells)
		return -ENOMEM;
	memset(cells, 0xff, flash.size);
	flash.name = "handheld-flash";
	flash.type = MTD_NORFLASH;
	flash.flags = MTD_CAP_NORFLASH;
	flash.erasesize = ERASE_SIZE;
	flash.writesize = 1;
	flash.writebufsize = 64;
	flash.owner = THIS_MODULE;
	flash._erase = flash_erase;
	flash._read = flash_read;
	flash._write = flash_write;
	ret = mtd_device_register(&flash, NULL, 0);
	if (ret)
		vfree(cells);
	return ret;
}

static void __exit flashram_exit(void)
{
	mtd_device_unregister(&flash);
	vfree(cells);
}

module_init(flashram_init);
module_exit(flashram_exit);
MODULE_DESCRIPTION("RAM-backed flash of the simulated handheld");
MODULE_LICENSE("Dual MIT/GPL");
