/** Runs `tick` every `intervalMs` while enabled. The next tick is scheduled
 * only after the previous one settled, so a slow native answer never piles
 * calls up behind it. */
export class Poller {
  private enabled = false;
  private inFlight = false;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly tick: () => Promise<void>,
    private readonly intervalMs = 1000,
  ) {}

  get active(): boolean {
    return this.enabled;
  }

  set(enabled: boolean): void {
    if (enabled === this.enabled) return;
    this.enabled = enabled;
    if (enabled) {
      this.schedule();
    } else if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
  }

  private schedule(): void {
    if (!this.enabled || this.inFlight || this.timer !== null) return;
    this.timer = setTimeout(() => void this.run(), this.intervalMs);
  }

  private async run(): Promise<void> {
    this.timer = null;
    this.inFlight = true;
    try {
      await this.tick();
    } catch {
      // The tick reports its own errors; polling goes on.
    } finally {
      this.inFlight = false;
      this.schedule();
    }
  }
}
