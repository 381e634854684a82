import { act } from 'react';

/** Sets a field's value as typing does (React reads it through the prototype's setter) and sends the input event. */
export function typeInto(el: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value')!.set!;
  act(() => {
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

/** The first button in the document whose text is exactly `text`. */
export const buttonNamed = (text: string): HTMLButtonElement | undefined =>
  [...document.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;

export const clickOn = (el: Element): void => act(() => void (el as HTMLElement).click());
