// SPDX-License-Identifier: MIT OR GPL-2.0-only
/*
 * Stand-ins for the handheld's display controller (/dev/fb0) and 3D accelerator
 * (/dev/ga3d) drivers, for the booted simulated device. They answer what the display
 * port library asks of them and write every request into a journal that the host
 * reads back through /dev/standin:
 *
 *   read            the journal, one record a line
 *   write           appends the text written as records (markers between steps)
 *   open O_TRUNC    empties it (": > /dev/standin")
 *
 * The display's answers are parameters (writable in /sys/module/standin/parameters):
 * fb_type is the word DISP_GET_TYPE fills, fb_notyet the number of flip waits still to
 * be answered "not yet" (EAGAIN) before one succeeds.
 */
#include <linux/fs.h>
#include <linux/kobject.h>
#include <linux/sysfs.h>
#include <linux/timekeeping.h>
#include <linux/miscdevice.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/vmalloc.h>

static int fb_type;
module_param(fb_type, int, 0644);
MODULE_PARM_DESC(fb_type, "type word DISP_GET_TYPE fills (17: display mounted turned)");
static int fb_notyet;
module_param(fb_notyet, int, 0644);
MODULE_PARM_DESC(fb_notyet, "flip waits still to answer \"not yet\"");

/* The journal: plain text, appended under a lock, read like a file. */
#define JOURNAL_SIZE (256 * 1024)
static char *journal;
static size_t journal_len;
static DEFINE_MUTEX(journal_lock);

static __printf(1, 2) void record(const char *fmt, ...)
{
	va_list ap;
	int n;

	mutex_lock(&journal_lock);
	va_start(ap, fmt);
	n = vsnprintf(journal + journal_len, JOURNAL_SIZE - journal_len, fmt, ap);
	va_end(ap);
	/* A full journal keeps its start; a cut record still ends its line. */
	if (journal_len + n + 1 >= JOURNAL_SIZE)
		journal_len = JOURNAL_SIZE - 1, journal[JOURNAL_SIZE - 2] = '\n';
	else
		journal_len += n;
	mutex_unlock(&journal_lock);
}

static int journal_open(struct inode *inode, struct file *file)
{
	if (file->f_flags & O_TRUNC) {
		mutex_lock(&journal_lock);
		journal_len = 0;
		mutex_unlock(&journal_lock);
	}
	return 0;
}

static ssize_t journal_read(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
	ssize_t n;

	mutex_lock(&journal_lock);
	n = simple_read_from_buffer(buf, count, pos, journal, journal_len);
	mutex_unlock(&journal_lock);
	return n;
}

static ssize_t journal_write(struct file *file, const char __user *buf, size_t count, loff_t *pos)
{
	char line[256];
	size_t n = min(count, sizeof(line) - 1);

	if (copy_from_user(line, buf, n))
		return -EFAULT;
	line[n] = 0;
	record("%s%s", line, n && line[n - 1] == '\n' ? "" : "\n");
	return n;
}

static const struct file_operations journal_fops = {
	.owner = THIS_MODULE,
	.open = journal_open,
	.read = journal_read,
	.write = journal_write,
	.llseek = default_llseek,
};

/*
 * The display controller's private requests, type 'D'. The numbers are built from
 * direction and argument size here, independently of the library, so a library that
 * encoded a size or direction wrongly gets ENOTTY like from the real driver.
 */
struct disp_request {
	unsigned int cmd;
	const char *name;
};
static const struct disp_request requests[] = {
	{ _IOW('D', 0x5a, u32[2]), "DISP_COMMAND" },
	{ _IOW('D', 0x4d, u32[3]), "DISP_LAYER_ENABLE" },
	{ _IOW('D', 0x4e, u32[11]), "DISP_RGB_SET" },
	{ _IOW('D', 0x50, u32[4]), "DISP_WAIT_PATCHED" },
	{ _IOR('D', 0x60, u32), "DISP_GET_TYPE" },
};

static const char *errname(int err)
{
	switch (err) {
	case -EAGAIN: return "EAGAIN";
	case -EFAULT: return "EFAULT";
	case -ENOTTY: return "ENOTTY";
	default: return "?";
	}
}

/* One record: the request, its argument words in decimal, the result. */
static void record_request(const char *name, const u32 *words, int count, int ret)
{
	char line[160];
	int i, n = scnprintf(line, sizeof(line), "ioctl %s", name);

	for (i = 0; i < count; i++)
		n += scnprintf(line + n, sizeof(line) - n, " %u", words[i]);
	if (ret)
		record("%s -> -1 %s\n", line, errname(ret));
	else
		record("%s -> 0\n", line);
}

static long fb_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	void __user *uarg = (void __user *)arg;
	const struct disp_request *req = NULL;
	u32 words[11];
	int i, count, ret = 0;

	for (i = 0; i < ARRAY_SIZE(requests); i++)
		if (requests[i].cmd == cmd)
			req = &requests[i];
	if (!req) {
		record("ioctl 0x%08x -> -1 ENOTTY\n", cmd);
		return -ENOTTY;
	}
	count = _IOC_SIZE(cmd) / sizeof(u32);

	if (_IOC_DIR(cmd) == _IOC_READ) {
		words[0] = fb_type;
		ret = copy_to_user(uarg, words, sizeof(u32)) ? -EFAULT : 0;
		/* What was filled is journaled even when it could not be handed over. */
		record_request(req->name, words, 1, ret);
		return ret;
	}
	if (copy_from_user(words, uarg, _IOC_SIZE(cmd))) {
		record_request(req->name, NULL, 0, -EFAULT);
		return -EFAULT;
	}
	if (req == &requests[3] && fb_notyet > 0) {
		fb_notyet--;
		ret = -EAGAIN;
	}
	record_request(req->name, words, count, ret);
	return ret;
}

static int fb_release(struct inode *inode, struct file *file)
{
	record("close /dev/fb0\n");
	return 0;
}

static const struct file_operations fb_fops = {
	.owner = THIS_MODULE,
	.release = fb_release,
	.unlocked_ioctl = fb_ioctl,
};

/*
 * The accelerator's register window: two pages at the bus address the library maps,
 * backed by ordinary memory filled with 0xa5 at load so that clearing shows. read and
 * write at the same file offsets let a test inspect and refill it.
 */
#define GA3D_WINDOW 0xc001a000ULL
#define GA3D_SIZE (2 * PAGE_SIZE)
static struct page *ga3d_pages;

static int ga3d_mmap(struct file *file, struct vm_area_struct *vma)
{
	u64 off = (u64)vma->vm_pgoff << PAGE_SHIFT;
	unsigned long len = vma->vm_end - vma->vm_start;
	int ret = -EINVAL;

	if (off >= GA3D_WINDOW && off + len <= GA3D_WINDOW + GA3D_SIZE)
		ret = remap_pfn_range(vma, vma->vm_start,
				      page_to_pfn(ga3d_pages) + ((off - GA3D_WINDOW) >> PAGE_SHIFT),
				      len, vma->vm_page_prot);
	record("mmap /dev/ga3d off=0x%llx len=%lu%s%s -> %s\n", off, len,
	       vma->vm_flags & VM_SHARED ? " shared" : "",
	       vma->vm_flags & VM_LOCKED ? " locked" : "", ret ? "-1 EINVAL" : "0");
	return ret;
}

/* The file offset of read and write is the bus address; only the window is backed. */
static ssize_t ga3d_access(loff_t *pos, size_t *count, void **at)
{
	if (*pos < GA3D_WINDOW || *pos >= GA3D_WINDOW + GA3D_SIZE)
		return 0;
	*count = min_t(size_t, *count, GA3D_WINDOW + GA3D_SIZE - *pos);
	*at = page_address(ga3d_pages) + (*pos - GA3D_WINDOW);
	return 1;
}

static ssize_t ga3d_read(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
	void *at;

	if (!ga3d_access(pos, &count, &at))
		return 0;
	if (copy_to_user(buf, at, count))
		return -EFAULT;
	*pos += count;
	return count;
}

static ssize_t ga3d_write(struct file *file, const char __user *buf, size_t count, loff_t *pos)
{
	void *at;

	if (!ga3d_access(pos, &count, &at))
		return -ENOSPC;
	if (copy_from_user(at, buf, count))
		return -EFAULT;
	*pos += count;
	return count;
}

static int ga3d_release(struct inode *inode, struct file *file)
{
	record("close /dev/ga3d\n");
	return 0;
}

static const struct file_operations ga3d_fops = {
	.owner = THIS_MODULE,
	.mmap = ga3d_mmap,
	.read = ga3d_read,
	.write = ga3d_write,
	.release = ga3d_release,
	.llseek = default_llseek,
};

/*
 * The stand-in hardware behind the hotplug events: the USB port's cable, the power key
 * and the battery. Each is a kobject in a kset named after the subsystem its events
 * carry (/sys/kernel/gadget/usb0, /sys/kernel/power_off/request); a test sets the
 * hardware's state through their attributes and the kernel raises the event, running
 * its hotplug helper as for any other event:
 *
 *   gadget/usb0/cable         1: a cable plugged in ("add"), 0: pulled out ("remove")
 *   power_off/request/key     1: the power key pressed ("change")
 *   power_off/request/battery the battery level (percent); falling below the low mark
 *                             raises "remove"
 *   power_off/request/low     the low mark (default 10)
 *   .../uevent                "add", "remove" or "change": that event, as a device's
 *                             uevent file raises it
 *
 * Any other source an event needs is made on request, a kobject with nothing but its
 * uevent file: "SUBSYSTEM/NAME" written to the "source" parameter makes
 * /sys/kernel/SUBSYSTEM/NAME (the booted test asks for each one its table of events
 * names and the module lacks).
 *
 * Each event raised is journaled with the time just before the kernel takes it:
 * "raise SUBSYSTEM ACTION at SECONDS.NANOSECONDS".
 */
static struct kset *gadget_set, *power_set;
static struct kobject *usb0, *request;
static int cable, battery = 100, low_mark = 10;
static DEFINE_MUTEX(hw_lock);

static void raise_event(struct kobject *kobj, enum kobject_action action)
{
	static const char *const names[] = { [KOBJ_ADD] = "add", [KOBJ_REMOVE] = "remove",
					     [KOBJ_CHANGE] = "change" };
	struct timespec64 now;
	int ret;

	ktime_get_real_ts64(&now);
	record("raise %s %s at %lld.%09ld\n", kobj->kset->kobj.name, names[action],
	       (long long)now.tv_sec, now.tv_nsec);
	ret = kobject_uevent(kobj, action);
	if (ret)
		record("raise %s %s -> %d\n", kobj->kset->kobj.name, names[action], ret);
}

static ssize_t hw_show(struct kobject *kobj, struct kobj_attribute *attr, char *buf)
{
	int v = 0;

	if (!strcmp(attr->attr.name, "cable"))
		v = cable;
	else if (!strcmp(attr->attr.name, "battery"))
		v = battery;
	else if (!strcmp(attr->attr.name, "low"))
		v = low_mark;
	return sysfs_emit(buf, "%d\n", v);
}

static ssize_t uevent_store(struct kobject *kobj, struct kobj_attribute *attr, const char *buf,
			    size_t count)
{
	if (sysfs_streq(buf, "add"))
		raise_event(kobj, KOBJ_ADD);
	else if (sysfs_streq(buf, "remove"))
		raise_event(kobj, KOBJ_REMOVE);
	else if (sysfs_streq(buf, "change"))
		raise_event(kobj, KOBJ_CHANGE);
	else
		return -EINVAL;
	return count;
}

static ssize_t hw_store(struct kobject *kobj, struct kobj_attribute *attr, const char *buf,
			size_t count)
{
	const char *name = attr->attr.name;
	int v, ret = kstrtoint(buf, 10, &v);

	if (ret)
		return ret;
	mutex_lock(&hw_lock);
	if (!strcmp(name, "cable")) {
		v = !!v;
		if (v != cable)
			raise_event(kobj, v ? KOBJ_ADD : KOBJ_REMOVE);
		cable = v;
	} else if (!strcmp(name, "key")) {
		if (v)
			raise_event(kobj, KOBJ_CHANGE);
	} else if (!strcmp(name, "battery")) {
		if (battery >= low_mark && v < low_mark)
			raise_event(kobj, KOBJ_REMOVE);
		battery = v;
	} else if (!strcmp(name, "low")) {
		low_mark = v;
	}
	mutex_unlock(&hw_lock);
	return count;
}

static struct kobj_attribute cable_attr = __ATTR(cable, 0644, hw_show, hw_store);
static struct kobj_attribute key_attr = __ATTR(key, 0200, NULL, hw_store);
static struct kobj_attribute battery_attr = __ATTR(battery, 0644, hw_show, hw_store);
static struct kobj_attribute low_attr = __ATTR(low, 0644, hw_show, hw_store);
static struct kobj_attribute uevent_attr = __ATTR(uevent, 0200, NULL, uevent_store);
static struct attribute *usb0_attrs[] = { &cable_attr.attr, &uevent_attr.attr, NULL };
static struct attribute *request_attrs[] = { &key_attr.attr, &battery_attr.attr, &low_attr.attr,
					     &uevent_attr.attr, NULL };
ATTRIBUTE_GROUPS(usb0);
ATTRIBUTE_GROUPS(request);

static void hw_release(struct kobject *kobj)
{
	kfree(kobj);
}

static struct kobj_type usb0_type = {
	.release = hw_release, .sysfs_ops = &kobj_sysfs_ops, .default_groups = usb0_groups,
};
static struct kobj_type request_type = {
	.release = hw_release, .sysfs_ops = &kobj_sysfs_ops, .default_groups = request_groups,
};

/* Not announced when made: the first event of a source is its hardware's. */
static struct kobject *hw_source(struct kset *set, struct kobj_type *type, const char *name)
{
	struct kobject *kobj = kzalloc(sizeof(*kobj), GFP_KERNEL);

	if (!kobj)
		return NULL;
	kobj->kset = set;
	if (kobject_init_and_add(kobj, type, NULL, "%s", name)) {
		kobject_put(kobj);
		return NULL;
	}
	return kobj;
}

/* The sources made on request, and the ksets made for them. */
#define MADE_MAX 8
static struct kobject *made[MADE_MAX];
static struct kset *made_sets[MADE_MAX];
static struct attribute *made_attrs[] = { &uevent_attr.attr, NULL };
ATTRIBUTE_GROUPS(made);
static struct kobj_type made_type = {
	.release = hw_release, .sysfs_ops = &kobj_sysfs_ops, .default_groups = made_groups,
};

/* The kset of that name under /sys/kernel, ours already or made now. */
static struct kset *set_named(const char *name)
{
	struct kset *ours[] = { gadget_set, power_set };
	int i;

	for (i = 0; i < ARRAY_SIZE(ours); i++)
		if (ours[i] && !strcmp(ours[i]->kobj.name, name))
			return ours[i];
	for (i = 0; i < MADE_MAX && made_sets[i]; i++)
		if (!strcmp(made_sets[i]->kobj.name, name))
			return made_sets[i];
	if (i == MADE_MAX)
		return NULL;
	made_sets[i] = kset_create_and_add(name, NULL, kernel_kobj);
	return made_sets[i];
}

static int source_set(const char *val, const struct kernel_param *kp)
{
	char buf[64], *name;
	struct kset *set;
	int i, ret;

	if (strscpy(buf, val, sizeof(buf)) < 0)
		return -EINVAL;
	strim(buf);
	name = strchr(buf, '/');
	if (!name || name == buf || !name[1] || strchr(name + 1, '/'))
		return -EINVAL;
	*name++ = 0;
	/* At run time only: the module's own ksets come first. */
	if (!usb0 || !request)
		return -EAGAIN;
	mutex_lock(&hw_lock);
	for (i = 0; i < MADE_MAX && made[i]; i++)
		;
	ret = -ENOSPC;
	if (i < MADE_MAX) {
		/* A name taken by another kset of /sys/kernel, or by a source, is refused. */
		ret = -EEXIST;
		set = set_named(buf);
		if (set)
			made[i] = hw_source(set, &made_type, name);
		if (made[i])
			ret = 0;
	}
	mutex_unlock(&hw_lock);
	return ret;
}

static const struct kernel_param_ops source_ops = { .set = source_set };
module_param_cb(source, &source_ops, NULL, 0200);

static void hw_exit(void)
{
	int i;

	for (i = 0; i < MADE_MAX; i++)
		if (made[i])
			kobject_put(made[i]);
	if (usb0)
		kobject_put(usb0);
	if (request)
		kobject_put(request);
	for (i = 0; i < MADE_MAX; i++)
		if (made_sets[i])
			kset_unregister(made_sets[i]);
	if (gadget_set)
		kset_unregister(gadget_set);
	if (power_set)
		kset_unregister(power_set);
}

static int hw_init(void)
{
	gadget_set = kset_create_and_add("gadget", NULL, kernel_kobj);
	power_set = kset_create_and_add("power_off", NULL, kernel_kobj);
	if (gadget_set)
		usb0 = hw_source(gadget_set, &usb0_type, "usb0");
	if (power_set)
		request = hw_source(power_set, &request_type, "request");
	if (!usb0 || !request) {
		hw_exit();
		return -ENOMEM;
	}
	return 0;
}

static struct miscdevice devices[] = {
	{ .minor = MISC_DYNAMIC_MINOR, .name = "standin", .fops = &journal_fops, .mode = 0666 },
	{ .minor = MISC_DYNAMIC_MINOR, .name = "fb0", .fops = &fb_fops, .mode = 0666 },
	{ .minor = MISC_DYNAMIC_MINOR, .name = "ga3d", .fops = &ga3d_fops, .mode = 0666 },
};

static int __init standin_init(void)
{
	int i, ret;

	journal = vmalloc(JOURNAL_SIZE);
	ga3d_pages = alloc_pages(GFP_KERNEL, get_order(GA3D_SIZE));
	if (!journal || !ga3d_pages) {
		ret = -ENOMEM;
		goto fail;
	}
	memset(page_address(ga3d_pages), 0xa5, GA3D_SIZE);
	ret = hw_init();
	if (ret)
		goto fail;
	for (i = 0; i < ARRAY_SIZE(devices); i++) {
		ret = misc_register(&devices[i]);
		if (ret) {
			while (i--)
				misc_deregister(&devices[i]);
			hw_exit();
			goto fail;
		}
	}
	return 0;
fail:
	if (ga3d_pages)
		__free_pages(ga3d_pages, get_order(GA3D_SIZE));
	vfree(journal);
	return ret;
}

static void __exit standin_exit(void)
{
	int i;

	for (i = 0; i < ARRAY_SIZE(devices); i++)
		misc_deregister(&devices[i]);
	hw_exit();
	__free_pages(ga3d_pages, get_order(GA3D_SIZE));
	vfree(journal);
}

module_init(standin_init);
module_exit(standin_exit);
MODULE_DESCRIPTION("display and accelerator driver stand-ins of the simulated handheld");
MODULE_LICENSE("Dual MIT/GPL");
