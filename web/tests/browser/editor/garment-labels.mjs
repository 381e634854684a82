// A garment piece charted as worn in the editor: its construction labels stand
// on the chart's edges and follow the view when it pans.
import { withPage } from '../render/harness.mjs';

export async function garmentLabelChecks({ test, eq, ok, fail }) {
  try {
    await withPage('tests/browser/editor/editor-page.html?garment', async (page, errors) => {
      const group = page.getByRole('group', { name: /^Start here\./ });
      const box = (name) => group.getByText(name, { exact: true }).boundingBox();
      // The chart's corners on the page, from its first and last squares.
      const chartBox = () => page.evaluate(() => {
        const { cols, rows } = window.__editor.size();
        const a = window.__editor.corner(0, 0), b = window.__editor.corner(cols - 1, rows - 1);
        return { left: a.left, top: a.top, right: b.left + b.width, bottom: b.top + b.height };
      });

      await test('a garment piece shows its construction labels on its edges, named as one group', async () => {
        eq(await group.getAttribute('aria-label'), 'Start here. Attach edge. Free edge. Visible face. Fold here — visible face', 'group name');
        const chart = await chartBox();
        const start = await box('Start here'), attach = await box('Attach edge'), free = await box('Free edge'), face = await box('Visible face');
        const near = (a, b, what) => ok(Math.abs(a - b) <= 2, `${what}: ${a} vs ${b}`);
        near(start.x + start.width, chart.left - 4, 'start label ends just left of the chart');
        near(start.y + start.height / 2, chart.top + (chart.bottom - chart.top) / 3, 'start label a third of the way down');
        near(attach.y + attach.height / 2, chart.top + (2 * (chart.bottom - chart.top)) / 3, 'attach label two thirds down');
        near(free.x, chart.right + 4, 'free edge on the right');
        near(face.y, chart.bottom + 4, 'visible face below the chart');
        near(face.x + face.width / 2, chart.left + 0.75 * (chart.right - chart.left), 'visible face over the last half');
        ok(await page.getByText('Fold here — visible face', { exact: true }).isVisible(), 'fold line caption');
      });

      await test('the labels move with the chart when the view pans', async () => {
        const chart = await chartBox(), start = await box('Start here');
        const mid = { x: (chart.left + chart.right) / 2, y: (chart.top + chart.bottom) / 2 };
        await page.mouse.move(mid.x, mid.y);
        await page.mouse.wheel(60, 80);
        await page.waitForTimeout(80);
        const moved = await chartBox(), after = await box('Start here');
        ok(moved.top !== chart.top || moved.left !== chart.left, 'the view panned');
        ok(Math.abs(after.x - start.x - (moved.left - chart.left)) <= 1, `across: ${after.x - start.x} vs ${moved.left - chart.left}`);
        ok(Math.abs(after.y - start.y - (moved.top - chart.top)) <= 1, `down: ${after.y - start.y} vs ${moved.top - chart.top}`);
        eq(errors, [], 'page errors');
      });
    }, { viewport: { width: 1000, height: 700 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
  } catch (e) {
    fail('the garment piece page', e);
  }
}
