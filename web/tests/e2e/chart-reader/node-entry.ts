// What Node runs to make the case: the generated photo and Node's own reading of it.
export { generateChartPicture } from '../../chart-pictures/generate';
export { readGrid } from '../../chart-pictures/read-grid';
